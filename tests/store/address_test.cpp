// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/address.h"

#include <gtest/gtest.h>

#include "store/address_entry.h"

namespace {

struct AddressCase {
  std::int16_t entry;
  dcc::BitCells cells;
  std::int16_t readBack;
};

void PrintTo(const AddressCase& test, std::ostream* out) { *out << test.entry; }

class SplitAndJoin : public ::testing::TestWithParam<AddressCase> {};

TEST_P(SplitAndJoin, StoresTheCellsTheEntryGivesAndReadsTheirSum) {
  const auto& [entry, cells, readBack] = GetParam();
  EXPECT_EQ(store::SplitAddress(entry), cells);
  EXPECT_EQ(store::JoinAddress(cells), readBack);
}

INSTANTIATE_TEST_SUITE_P(Entries, SplitAndJoin,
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

// The steps of every address box, with the range the box allows.
struct TypedCase {
  const char* typed;
  store::AddressRange range;
  store::TypedAddressProblem problem;
  std::int16_t value;
};

void PrintTo(const TypedCase& test, std::ostream* out) {
  *out << '"' << test.typed << "\" in " << test.range.lowest << ".." << test.range.highest;
}

class ReadsTypedAddress : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ReadsTypedAddress, InTheRangeOfItsBox) {
  const store::TypedAddress read = store::ReadTypedAddress(GetParam().typed, GetParam().range);
  EXPECT_EQ(read.problem, GetParam().problem);
  if (read.problem == store::TypedAddressProblem::kNone ||
      read.problem == store::TypedAddressProblem::kOutOfRange) {
    EXPECT_EQ(read.value, GetParam().value);
  }
}

using enum store::TypedAddressProblem;

INSTANTIATE_TEST_SUITE_P(Entries, ReadsTypedAddress,
                         ::testing::Values(TypedCase{" \t", {0, 15}, kBlank, 0},
                                           TypedCase{"5 km", {0, 15}, kNotANumber, 0},
                                           TypedCase{"40000", {0, 15}, kBeyond16Bits, 0},
                                           TypedCase{"0", {0, 15}, kNone, 0},
                                           TypedCase{"0", {1, 15}, kOutOfRange, 0},
                                           TypedCase{"1", {1, 15}, kNone, 1},
                                           TypedCase{"15.5", {1, 15}, kOutOfRange, 16},
                                           TypedCase{" 15 ", {0, 15}, kNone, 15},
                                           TypedCase{"-1", {0, 15}, kOutOfRange, -1},
                                           TypedCase{"20", {0, 31}, kNone, 20}));

}  // namespace
