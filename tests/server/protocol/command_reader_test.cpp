// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/command_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace server::protocol;

// "s1X" for <s> taken, <1> taken, one refusal: what the bytes made, in
// order, by each command's opcode.
std::string Summary(const std::vector<Reading>& readings) {
  std::string text;
  for (const auto& reading : readings) {
    if (!reading) {
      text += 'X';
    } else if (std::holds_alternative<Status>(*reading)) {
      text += 's';
    } else if (std::holds_alternative<Power>(*reading)) {
      text += std::get<Power>(*reading).on ? '1' : '0';
    } else if (std::holds_alternative<Throttle>(*reading)) {
      text += 't';
    } else {
      text += '?';
    }
  }
  return text;
}

std::string Read(std::initializer_list<std::string> pieces) {
  CommandReader reader;
  std::vector<Reading> readings;
  for (const auto& piece : pieces) reader.Take(piece, readings);
  return Summary(readings);
}

struct Framing {
  const char* what;
  std::vector<std::string> pieces;
  const char* made;
};

class CommandFraming : public ::testing::TestWithParam<Framing> {};

TEST_P(CommandFraming, MakesTheCommandsAndRefusals) {
  const Framing& framing = GetParam();
  CommandReader reader;
  std::vector<Reading> readings;
  for (const auto& piece : framing.pieces) reader.Take(piece, readings);
  EXPECT_EQ(Summary(readings), framing.made) << framing.what;
}

const std::string kLongest = "<t 3 50 1" + std::string(256 - 10, ' ') + ">";

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandFraming,
    ::testing::Values(
        Framing{"one command", {"<s>"}, "s"},
        Framing{"blanks, CR and LF between commands", {" \r\n\t<s>\r\n<1>\n\n<0> "}, "s10"},
        Framing{"a command in pieces", {"<", "t 3", " 50 ", "1", ">"}, "t"},
        Framing{"several in one piece", {"<s><1><t 3 50 1><0>"}, "s1t0"},
        Framing{"a line break inside a command", {"<t 3\r\n50 1>"}, "t"},
        Framing{"an unknown opcode between good ones", {"<s><Q><1>"}, "sX1"},
        Framing{"stray text, once up to the next command", {"hello<s>"}, "Xs"},
        Framing{"stray text, once up to its line's end", {"abc def\nghi\n<s>"}, "XXs"},
        Framing{"a stray closing bracket", {"><s>"}, "Xs"},
        Framing{"binary bytes between commands", {std::string("\x00\xff\x7f", 3) + "<1>"}, "X1"},
        Framing{"binary bytes inside a command, up to its end",
                {std::string("<t 3 \x80 1>") + "<1>"},
                "X1"},
        Framing{"a NUL inside a command", {std::string("<s\0>", 4) + "<1>"}, "X1"},
        Framing{"a command cut short by a new one", {"<t 3 50<1>"}, "X1"},
        Framing{"the longest command taken", {kLongest}, "t"},
        Framing{"one byte more, refused whole",
                {"<t 3 50 1" + std::string(256 - 9, ' ') + "><1>"},
                "X1"},
        Framing{"an endless command refused once",
                {"<t", std::string(1000, '1'), std::string(1000, '2'), "><1>"},
                "X1"}));

TEST(CommandReader, KeepsNoMoreThanACommandOfAnEndlessOne) {
  CommandReader reader;
  std::vector<Reading> readings;
  for (int i = 0; i < 100; ++i) {
    reader.Take("<" + std::string(100, 'a'), readings);
    EXPECT_LE(reader.pending(), kLongestCommand);
  }
  reader.Take("<" + std::string(200, 'a'), readings);
  EXPECT_LE(reader.pending(), kLongestCommand);
}

TEST(CommandReader, ReadersOfTwoClientsKeepTheirOwnPieces) {
  CommandReader first;
  CommandReader second;
  std::vector<Reading> fromFirst;
  std::vector<Reading> fromSecond;
  first.Take("<t 3", fromFirst);
  second.Take("<1", fromSecond);
  first.Take(" 50 1>", fromFirst);
  second.Take(">", fromSecond);
  EXPECT_EQ(Summary(fromFirst), "t");
  EXPECT_EQ(Summary(fromSecond), "1");
}

TEST(CommandReader, PiecesOfOneByteReadAsTheWhole) {
  const std::string whole = " <s>\r\n<t 3 50 1>xx\n<Q><1>";
  CommandReader reader;
  std::vector<Reading> readings;
  for (const char c : whole) reader.Take(std::string(1, c), readings);
  EXPECT_EQ(Summary(readings), Read({whole}));
  EXPECT_EQ(Summary(readings), "stXX1");
}

}  // namespace
