// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/replies.h"

#include <gtest/gtest.h>

namespace {

using namespace server::protocol;

struct Reply {
  std::string made;
  const char* expected;
};

class ReplyText : public ::testing::TestWithParam<Reply> {};

TEST_P(ReplyText, IsOneWholeLine) { EXPECT_EQ(GetParam().made, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    EveryForm, ReplyText,
    ::testing::Values(Reply{PowerReply(true), "<p1>\n"}, Reply{PowerReply(false), "<p0>\n"},
                      Reply{PowerReply(true, PowerTarget::kMain), "<p1 MAIN>\n"},
                      Reply{PowerReply(false, PowerTarget::kProgramming), "<p0 PROG>\n"},
                      Reply{PowerReply(true, PowerTarget::kJoin), "<p1 JOIN>\n"},
                      Reply{IdentityReply("0.1.0"), "<iDCC-EX V-5.0.0 / Quendra / PC / G-0.1.0>\n"},
                      Reply{CabCountReply(50), "<# 50>\n"},
                      Reply{CabReply(1234, 2, 179, (1u << 0) | (1u << 8)), "<l 1234 2 179 257>\n"},
                      Reply{CabReply(3, 0, 128, 1u << 28), "<l 3 0 128 268435456>\n"},
                      Reply{CvReply(1, 3), "<v 1 3>\n"}, Reply{CvReply(1, kNoAnswer), "<v 1 -1>\n"},
                      Reply{CvBitReply(29, 5, 1), "<v 29 5 1>\n"},
                      Reply{CvWrittenReply(3, 10, std::nullopt), "<r 3 10>\n"},
                      Reply{CvWrittenReply(3, 10, CallTag{0, 87}), "<r 0|87|3 10>\n"},
                      Reply{CvReadReply(8, 13, CallTag{0, 82}), "<r 0|82|8 13>\n"},
                      Reply{CvBitWrittenReply(29, 5, 1, std::nullopt), "<r0|0|29 5 1>\n"},
                      Reply{CvBitWrittenReply(29, 5, 1, CallTag{4, 5}), "<r 4|5|29 5 1>\n"},
                      Reply{AddressReadReply(1234), "<r 1234>\n"},
                      Reply{AddressWrittenReply(-1), "<w -1>\n"},
                      Reply{std::string(kRefused), "<X>\n"}));

struct Speed {
  int speed;
  bool forward;
  int byte;
};

class SpeedByteOf : public ::testing::TestWithParam<Speed> {};

TEST_P(SpeedByteOf, FollowsTheProtocolsEncoding) {
  EXPECT_EQ(SpeedByte(GetParam().speed, GetParam().forward), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(Ends, SpeedByteOf,
                         ::testing::Values(Speed{0, true, 128}, Speed{-1, true, 129},
                                           Speed{1, true, 130}, Speed{126, true, 255},
                                           Speed{0, false, 0}, Speed{-1, false, 1},
                                           Speed{1, false, 2}, Speed{126, false, 127}));

}  // namespace
