#include "store/address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
  std::int16_t entry;
  store::BitCells cells;
  std::int16_t readBack;
};

void PrintTo(const AddressCase& test, std::ostream* out) { *out << test.entry; }

class SplitAndJoin : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SplitAndJoin, StoresTheCellsTheEntryGivesAndReadsTheirSum) {
  const auto& [entry, cells, readBack] = GetParam();
  EXPECT_EQ(store::SplitAddress(entry), cells);
  EXPECT_EQ(store::JoinAddress(cells), readBack);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SplitAndJoin,
    ::testing::Values(AddressCase{0, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
                      AddressCase{5, {0, 0, 0, 0, 0, 1, 0, 1}, 5},
                      AddressCase{15, {0, 0, 0, 0, 1, 1, 1, 1}, 15},
                      AddressCase{16, {0, 0, 0, 0, 2, 4, 8, 16}, 64},
                      AddressCase{20, {0, 0, 0, 0, 2, 5, 10, 20}, 76},
                      AddressCase{-1, {0, 0, 0, 0, -1, -1, -1, -1}, -15},
                      AddressCase{-8, {0, 0, 0, 0, -1, -2, -4, -8}, -32}));

TEST(SplitAddress, GivesTheFourBinaryDigitsOfEveryShortAddress) {
  for (int address = 0; address <= 15; ++address) {
    const auto cells = store::SplitAddress(static_cast<std::int16_t>(address));
    for (int bit = 0; bit < 4; ++bit) {
      EXPECT_EQ(cells[7 - bit], (address >> bit) & 1) << address << " bit " << bit;
    }
    EXPECT_EQ(store::JoinAddress(cells), address);
  }
}

TEST(JoinAddress, IgnoresCellsOneToFour) {
  EXPECT_EQ(store::JoinAddress({1, 0, 0, 0, 0, 0, 1, 1}), 3);
}

TEST(JoinAddress, IsEmptyWhenTheSumLeavesTheSixteenBitRange) {
  EXPECT_FALSE(store::JoinAddress({0, 0, 0, 0, 30000, 0, 0, 0}));
}

}  // namespace
