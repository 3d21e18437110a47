// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/address_cvs.h"

#include <gtest/gtest.h>

namespace service_mode {

void PrintTo(const CvWrite& write, std::ostream* out) {
  *out << "CV " << write.cv << (write.bit < 0 ? "" : " bit " + std::to_string(write.bit)) << " = "
       << int{write.value};
}

}  // namespace service_mode

namespace {

using service_mode::CvWrite;

struct AddressCase {
  int address;
  std::vector<CvWrite> writes;
};

void PrintTo(const AddressCase& test, std::ostream* out) { *out << "address " << test.address; }
class AddressWrites : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressWrites, SetTheAddressCvsBeforeCv29ChoosesBetweenThem) {
  EXPECT_EQ(service_mode::AddressWrites(GetParam().address), GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressWrites,
                         ::testing::Values(AddressCase{1, {{1, 1}, {29, 0, 5}}},
                                           AddressCase{127, {{1, 127}, {29, 0, 5}}},
                                           AddressCase{128, {{17, 192}, {18, 128}, {29, 1, 5}}},
                                           AddressCase{1234, {{17, 196}, {18, 210}, {29, 1, 5}}},
                                           AddressCase{10239, {{17, 231}, {18, 255}, {29, 1, 5}}},
                                           AddressCase{0, {}}, AddressCase{10240, {}},
                                           AddressCase{-3, {}}));

}  // namespace
