// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/vcd_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using track::decode::LevelStep;
using track::decode::Picoseconds;
using track::decode::VcdReader;

// (time in ps, levels) of every step, following `signal` as line 0 and, if
// given, `power` as line 1.
std::vector<std::pair<Picoseconds, int>> Steps(const std::string& vcd,
                                               const std::string& signal = "D0",
                                               const std::string& power = "") {
  std::istringstream in(vcd);
  VcdReader reader(in);
  EXPECT_TRUE(reader.Follow(signal, 0)) << signal;
  if (!power.empty()) {
    EXPECT_TRUE(reader.Follow(power, 1)) << power;
  }
  std::vector<std::pair<Picoseconds, int>> steps;
  for (LevelStep step; reader.Next(step);) steps.emplace_back(step.time, step.levels);
  return steps;
}

std::string Header(const std::string& timescale, const std::string& variables) {
  return "$timescale " + timescale + " $end\n" + variables + "$enddefinitions $end\n";
}

const std::string kD0 = "$var wire 1 ! D0 $end\n";

TEST(VcdReader, TakesTokensNotLinesWithTheCaptureHeaderBlocks) {
  const std::string vcd =
      "$date Tue Dec 22 2026 $end\n$version libsigrok 0.5.2 $end\n$comment\n  Acquisition at 50 "
      "kHz\n$end\n"
      "$timescale 10 us $end $scope module libsigrok $end\n$var wire 1 ! D0 $end\n$upscope $end\n"
      "$enddefinitions $end\n#0 0!\n#6 1! #16 0!\n#26\n";
  const std::vector<std::pair<Picoseconds, int>> expected{
      {0, 0}, {60'000'000, 1}, {160'000'000, 0}};
  EXPECT_EQ(Steps(vcd), expected);
}

struct TimescaleCase {
  std::string text;
  Picoseconds picosecondsPer1000Ticks;
};

class VcdTimescale : public ::testing::TestWithParam<TimescaleCase> {};

TEST_P(VcdTimescale, ConvertsTicksToPicoseconds) {
  const auto steps = Steps(Header(GetParam().text, kD0) + "#0 0! #1000 1! #2000\n");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].first, GetParam().picosecondsPer1000Ticks);
}

INSTANTIATE_TEST_SUITE_P(
    AnyUnit, VcdTimescale,
    ::testing::Values(TimescaleCase{"1 ns", 1'000'000}, TimescaleCase{"1ns", 1'000'000},
                      TimescaleCase{"10 us", 10'000'000'000}, TimescaleCase{"100 ps", 100'000},
                      TimescaleCase{"1 ps", 1'000}, TimescaleCase{"100 fs", 100},
                      TimescaleCase{"1 ms", 1'000'000'000'000},
                      TimescaleCase{"1 s", 1'000'000'000'000'000}));

TEST(VcdReader, ValuesInDumpvarsCountAndCommentsBetweenValuesAreSkipped) {
  const std::string vcd =
      Header("1 us", kD0) +
      "#0\n$dumpvars\n1!\n$end\n$comment 0! is not a value here $end\n#5\n0!\n#9\n";
  const std::vector<std::pair<Picoseconds, int>> expected{{0, 1}, {5'000'000, 0}};
  EXPECT_EQ(Steps(vcd), expected);
}

TEST(VcdReader, FollowsIdentifiersOfAnyLengthAndIgnoresOtherWires) {
  const std::string vcd = Header("1 us",
                                 "$var wire 1 %! clock $end\n$var wire 1 abc D0 $end\n"
                                 "$var wire 1 ab power $end\n") +
                          "#0 0abc 1ab 0%!\n#1 1%!\n#2 1abc\n#3 0%! 0ab\n#4 0abc\n#5\n";
  const std::vector<std::pair<Picoseconds, int>> expected{
      {0, 2}, {2'000'000, 3}, {3'000'000, 1}, {4'000'000, 0}};
  EXPECT_EQ(Steps(vcd, "D0", "power"), expected);
}

TEST(VcdReader, ChangesBeforeAnyTimeStandAtZeroAndTheLastAtItsTime) {
  const std::string vcd = Header("1 ns", kD0) + "1!\n#7 0!";
  std::istringstream in(vcd);
  VcdReader reader(in);
  ASSERT_TRUE(reader.Follow("D0", 0));
  LevelStep step;
  ASSERT_TRUE(reader.Next(step));
  EXPECT_EQ(step.time, 0);
  ASSERT_TRUE(reader.Next(step));
  EXPECT_EQ(step.time, 7'000);
  EXPECT_EQ(step.levels, 0);
  EXPECT_FALSE(reader.Next(step));
  EXPECT_EQ(reader.endTime(), 7'000);
}

TEST(VcdReader, TakesOneBitOfAVectorAndFillsShortValuesLikeTheFormat) {
  // bus[1] is the second bit from the right; "b1" leaves it 0, "bx" makes it x.
  const std::string vcd = Header("1 us", "$var wire 4 # bus [3:0] $end\n") +
                          "#0 b0010 #\n#1 b1 #\n#2 b11 #\n#3 bx #\n#4\n";
  const std::vector<std::pair<Picoseconds, int>> expected{
      {0, 1}, {1'000'000, 0}, {2'000'000, 1}, {3'000'000, 0}};
  EXPECT_EQ(Steps(vcd, "bus[1]"), expected);
}

TEST(VcdReader, ReadsVectorsDeclaredLowBitFirst) {
  const std::string vcd =
      Header("1 us", "$var wire 4 # bus [0:3] $end\n") + "#0 b1000 #\n#1 b0001 #\n#2\n";
  const std::vector<std::pair<Picoseconds, int>> expected{{0, 1}, {1'000'000, 0}};
  EXPECT_EQ(Steps(vcd, "bus[0]"), expected);
}

TEST(VcdReader, FindsWiresByScopedNameAndSaysWhenOneIsMissing) {
  const std::string vcd =
      "$scope module top $end $scope module port $end\n" + kD0 +
      "$var wire 8 # data $end\n$upscope $end $upscope $end\n$enddefinitions $end\n#0 1!\n#1\n";
  std::istringstream in(vcd);
  VcdReader reader(in);
  EXPECT_TRUE(reader.Follow("top.port.D0", 0));
  EXPECT_FALSE(reader.Follow("D7", 1));
  EXPECT_FALSE(reader.Follow("data[8]", 1));
  EXPECT_THAT([&] { reader.Follow("data", 1, "--power"); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::HasSubstr("le fil « data » a 8 bits : choisissez-en un avec --power, "
                                     "par exemple « --power data[0] »")));
}

TEST(VcdReader, UnknownAndFloatingLevelsCountAsLow) {
  const std::string vcd = Header("1 us", kD0) + "#0 1!\n#1 x!\n#2 1!\n#3 z!\n#4\n";
  const std::vector<std::pair<Picoseconds, int>> expected{
      {0, 1}, {1'000'000, 0}, {2'000'000, 1}, {3'000'000, 0}};
  EXPECT_EQ(Steps(vcd), expected);
}

TEST(VcdReader, ReadsATraceLongerThanItsReadingBlock) {
  // Tokens cross the edges of the 1 MiB blocks; every change must survive.
  std::string vcd = Header("1 ns", "$var wire 1 longidentifier D0 $end\n");
  constexpr int kChanges = 100'000;
  for (int i = 0; i < kChanges; ++i)
    vcd += "#" + std::to_string(i * 1000) + " " + (i % 2 ? "1" : "0") + "longidentifier\n";
  ASSERT_GT(vcd.size(), std::size_t{2} << 20);
  const auto steps = Steps(vcd, "D0");
  ASSERT_EQ(steps.size(), static_cast<std::size_t>(kChanges));
  EXPECT_EQ(steps.back().first, Picoseconds{kChanges - 1} * 1'000'000);
}

struct BrokenCase {
  std::string name;
  std::string vcd;
  std::string said;
};

void PrintTo(const BrokenCase& test, std::ostream* out) { *out << test.name; }

class VcdBroken : public ::testing::TestWithParam<BrokenCase> {};

// Whether `text` is whole UTF-8, as a terminal or a window shows it.
bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80       ? 1
                               : byte >> 5 == 6  ? 2
                               : byte >> 4 == 14 ? 3
                               : byte >> 3 == 30 ? 4
                                                 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST_P(VcdBroken, IsRefusedWithTheCauseInReadableText) {
  EXPECT_THAT([this] { Steps(GetParam().vcd); },
              testing::ThrowsMessage<std::runtime_error>(
                  testing::AllOf(testing::HasSubstr(GetParam().said), testing::Truly(IsUtf8))));
}

INSTANTIATE_TEST_SUITE_P(
    Traces, VcdBroken,
    ::testing::Values(
        BrokenCase{"NoEndOfDefinitions", "$timescale 1 ns $end\n" + kD0, "pas de $enddefinitions"},
        BrokenCase{"Empty", "", "le fichier est vide, ce n'est pas une trace VCD"},
        BrokenCase{"PlainText", "Bonjour,\nvoici mes notes.\n",
                   "ce n'est pas une trace VCD, elle commence par « Bonjour, »"},
        BrokenCase{"Binary", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12),
                   "ce n'est pas une trace VCD, elle commence par « \\x89PNG »"},
        BrokenCase{"TimeGoesBackInNanoseconds", Header("1 ns", kD0) + "#100000 1!\n#50000 0!\n",
                   "le temps recule, de 100\u202f000 ns à 50\u202f000 ns"},
        BrokenCase{"TimeGoesBackInTensOfMicroseconds", Header("10 us", kD0) + "#10 1!\n#5 0!\n",
                   "le temps recule, de 100 µs à 50 µs"},
        BrokenCase{"NotATime", Header("1 ns", kD0) + "#1x 1!\n", "« #1x » n'est pas un temps"},
        BrokenCase{"Garbage", Header("1 ns", kD0) + "#1 @42\n", "« @42 » n'est ni un temps"},
        BrokenCase{"UnknownUnit", Header("1 parsec", kD0), "unité de temps « parsec » inconnue"},
        BrokenCase{"OpenComment", Header("1 ns", kD0) + "#1 $comment never closed\n",
                   "le bloc $comment n'a pas de $end"}),
    [](const auto& test) { return test.param.name; });

TEST(VcdReader, NamesTheLineOfAFault) {
  EXPECT_THAT([] { Steps(Header("1 ns", kD0) + "#1 1!\n#2 0!\n#3 oops\n"); },
              testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("ligne 6")));
}

}  // namespace
