// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/command_parse.h"

#include <gtest/gtest.h>

namespace {

using namespace server::protocol;

struct Taken {
  const char* body;
  Command command;
};

class CommandTaken : public ::testing::TestWithParam<Taken> {};

TEST_P(CommandTaken, ReadsAsItsTypedCommand) {
  const auto command = ParseCommand(GetParam().body);
  ASSERT_TRUE(command.has_value()) << GetParam().body;
  EXPECT_EQ(*command, GetParam().command) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    EveryForm, CommandTaken,
    ::testing::Values(
        Taken{"s", Status{}}, Taken{"#", CabCount{}}, Taken{"1", Power{true, PowerTarget::kAll}},
        Taken{"0", Power{false, PowerTarget::kAll}},
        Taken{"1 MAIN", Power{true, PowerTarget::kMain}},
        Taken{"0 PROG", Power{false, PowerTarget::kProgramming}},
        Taken{"1 JOIN", Power{true, PowerTarget::kJoin}},
        Taken{"t 3 50 1", Throttle{3, 50, true, std::nullopt}},
        Taken{"t3 50 1", Throttle{3, 50, true, std::nullopt}},
        Taken{"t 10239 126 0", Throttle{10239, 126, false, std::nullopt}},
        Taken{"t 1 -1 1", Throttle{1, -1, true, std::nullopt}},
        Taken{"t 2 1234 0 1", Throttle{1234, 0, true, 2}},
        Taken{" t\t3  50 1 ", Throttle{3, 50, true, std::nullopt}}, Taken{"t 3", AskCab{3}},
        Taken{"- 3", ForgetCab{3}}, Taken{"-", ForgetCab{}}, Taken{"!", StopAll{}},
        Taken{"F 3 0 1", SetFunction{3, 0, true}}, Taken{"F 3 28 0", SetFunction{3, 28, false}},
        Taken{"f 3 144", FunctionGroup{3, 144, std::nullopt}},
        Taken{"f 3 191", FunctionGroup{3, 191, std::nullopt}},
        Taken{"f 3 222 255", FunctionGroup{3, 222, 255}},
        Taken{"f 3 223 0", FunctionGroup{3, 223, 0}}, Taken{"D SPEED28", SpeedSteps{28}},
        Taken{"C SPEED128", SpeedSteps{128}}, Taken{"R", ReadAddress{}},
        Taken{"R 1", ReadCv{1, std::nullopt}}, Taken{"R 1024 0 82", ReadCv{1024, CallTag{0, 82}}},
        Taken{"V 29 6", VerifyCv{29, 6}}, Taken{"V 29 5 1", VerifyCvBit{29, 5, true}},
        Taken{"W 3 10", WriteCv{3, 10, std::nullopt}},
        Taken{"W 3 255 0 87", WriteCv{3, 255, CallTag{0, 87}}}, Taken{"W 1234", WriteAddress{1234}},
        Taken{"B 29 5 0", WriteCvBit{29, 5, false, std::nullopt}},
        Taken{"B 29 7 1 4 5", WriteCvBit{29, 7, true, CallTag{4, 5}}},
        Taken{"w 3 3 10", WriteOnMain{3, 3, 10}},
        Taken{"b 1234 29 0 1", WriteBitOnMain{1234, 29, 0, true}}));

class CommandRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(CommandRefused, ReadsAsNothing) {
  EXPECT_FALSE(ParseCommand(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(OutOfRangeOrMalformed, CommandRefused,
                         ::testing::Values(
                             // Unknown opcodes and empty commands.
                             "", " ", "Z", "T 1 0", "JA", "x",
                             // Words a command does not take, or too many.
                             "s 1", "# 2", "1 MAINS", "0 JOIN", "1 main", "! 1", "t", "t 3 50",
                             "t 1 2 3 4 5", "t 3 50 1 1 1 1", "D SPEED14", "D", "R 1 2", "W 1 2 3",
                             "B 1 2", "w 3 1", "b 3 1 2",
                             // Cabs 1 to 10239.
                             "t 0 50 1", "t 10240 50 1", "t -3 50 1", "F 0 1 1", "- 0",
                             "w 10240 1 1",
                             // Speeds -1 to 126, directions 0 and 1.
                             "t 3 127 1", "t 3 -2 1", "t 3 50 2", "t 3 50 -1",
                             // Functions 0 to 28, states 0 and 1.
                             "F 3 29 1", "F 3 -1 1", "F 3 1 2",
                             // Function group bytes of the forms a decoder takes.
                             "f 3 127", "f 3 192", "f 3 221 0", "f 3 224 0", "f 3 222 256",
                             // CVs 1 to 1024, values 0 to 255, bits 0 to 7.
                             "R 0", "R 1025", "W 1025 1", "W 1 256", "W 1 -1", "V 1 256", "V 1 8 1",
                             "B 1 8 1", "B 1 1 2", "w 3 0 1", "b 3 1 8 1", "W 0", "W 10240",
                             // Numbers that are not numbers, or too long to be any.
                             "t 3 5O 1", "t 3 +50 1", "t 00000003 50 1",
                             "t 99999999999999999999 1 1", "R 1.5", "t 3 50 1x"));

}  // namespace
