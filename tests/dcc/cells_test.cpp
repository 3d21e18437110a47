// SPDX-License-Identifier: GPL-3.0-or-later
#include "dcc/cells.h"

#include <gtest/gtest.h>

#include "tests/support/recorded_signal.h"

namespace {

using testing_support::Cells;

TEST(XorCells, ErrorByteOfAddressThreeAndStopForward) {
  EXPECT_EQ(dcc::XorCells({Cells("00000011"), Cells("01100000")}), Cells("01100011"));
}

TEST(XorCells, OfAnArrayWithItselfIsAllZeros) {
  const auto byte = Cells("10110010");
  EXPECT_EQ(dcc::XorCells({byte, byte}), Cells("00000000"));
  EXPECT_EQ(dcc::XorCells({byte, Cells("00000000")}), byte);
}

TEST(XorCells, CombinesWholeValuesBitByBit) {
  const dcc::BitCells two{2, 0, 0, 0, 0, 0, 0, 0};
  const dcc::BitCells one{1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(dcc::XorCells({two, one})[0], 3);
}

TEST(XorCells, TakesEveryByteOfALongerPacket) {
  // The service-mode write of address 5 into CV 1.
  EXPECT_EQ(dcc::XorCells({Cells("01111100"), Cells("00000000"), Cells("00000101")}),
            Cells("01111001"));
}

}  // namespace
