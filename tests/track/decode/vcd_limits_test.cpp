// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/vcd_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <istream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>

#include "system/file_error.h"
#include "track/decode/decode.h"
#include "track/decode/vcd_reader.h"

namespace {

using track::decode::LevelStep;
using track::decode::Picoseconds;
using track::decode::VcdReader;

// A file that is made as it is read: `prefix`, then `unit` `count` times,
// then `suffix`. A gigabyte of it costs nothing until someone reads it all,
// and `given()` tells how much the reader did take.
class GeneratedFile final : public std::streambuf {
 public:
  GeneratedFile(std::string prefix, std::string unit, std::uint64_t count, std::string suffix)
      : prefix_(std::move(prefix)),
        unit_(std::move(unit)),
        suffix_(std::move(suffix)),
        count_(count) {}

  std::uint64_t given() const { return given_; }

 protected:
  int_type underflow() override {
    if (stage_ == 0) {
      stage_ = 1;
      if (!prefix_.empty()) return Offer(prefix_);
    }
    if (stage_ == 1) {
      if (count_ > 0) {
        chunk_.clear();
        while (count_ > 0 && chunk_.size() < kChunk) {
          chunk_ += unit_;
          --count_;
        }
        return Offer(chunk_);
      }
      stage_ = 2;
      if (!suffix_.empty()) return Offer(suffix_);
    }
    return traits_type::eof();
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  int_type Offer(std::string& text) {
    given_ += text.size();
    setg(text.data(), text.data(), text.data() + text.size());
    return traits_type::to_int_type(text.front());
  }

  std::string prefix_;
  std::string unit_;
  std::string suffix_;
  std::string chunk_;
  std::uint64_t count_;
  int stage_ = 0;
  std::uint64_t given_ = 0;
};

constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;
const std::string kHeaderStart = "$timescale 1 ns $end\n$scope module port $end\n";
const std::string kD0 = "$var wire 1 ! D0 $end\n";
const std::string kHeaderEnd = "$upscope $end\n$enddefinitions $end\n";

// Reads the file to its end with D0 followed.
void ReadToTheEnd(GeneratedFile& file) {
  std::istream in(&file);
  VcdReader reader(in);
  reader.Follow("D0", 0);
  for (LevelStep step; reader.Next(step);) {
  }
}

struct Hostile {
  const char* name;
  std::string prefix;
  std::string unit;
  std::uint64_t count;
  std::string suffix;
  const char* says;
  std::uint64_t mostRead;  // bytes the reader may take before it refuses
};

void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

class HostileTrace : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileTrace, IsRefusedEarlyWithTheLimitNamed) {
  const Hostile& hostile = GetParam();
  GeneratedFile file(hostile.prefix, hostile.unit, hostile.count, hostile.suffix);
  // The message quotes no more than a bit of the file.
  EXPECT_THAT([&] { ReadToTheEnd(file); },
              testing::ThrowsMessage<std::runtime_error>(testing::AllOf(
                  testing::HasSubstr(hostile.says), testing::SizeIs(testing::Lt(300u)))));
  EXPECT_LE(file.given(), hostile.mostRead);
}

// The reader takes the file in blocks of 1 MiB, so it may read one more
// than it needs.
constexpr std::uint64_t kBlock = std::uint64_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Limits, HostileTrace,
    ::testing::Values(Hostile{"NameOfAGigabyte", kHeaderStart + "$var wire 1 ! ", "D", kGigabyte,
                              " $end\n" + kHeaderEnd, "plus de 64 Kio", 2 * kBlock},
                      Hostile{"LongNameUnderTheWordLimit", kHeaderStart + "$var wire 1 ! ", "D",
                              2000, " $end\n" + kHeaderEnd, "nom de fil de plus de 1\u202f024",
                              2 * kBlock},
                      Hostile{"DeclarationOfAGigabyte", kHeaderStart + "$var wire 1 ! D0", " [0]",
                              kGigabyte / 4, " $end\n" + kHeaderEnd, "plus de 16 mots", 2 * kBlock},
                      Hostile{"CommentOfAGigabyteInTheHeader", kHeaderStart + "$comment", " words",
                              kGigabyte / 6, " $end\n" + kD0 + kHeaderEnd, "dépassent 16 Mio",
                              18 * kBlock},
                      Hostile{"AMillionVariables", kHeaderStart, "$var wire 1 % x $end\n",
                              1'000'000, kD0 + kHeaderEnd, "plus de 10\u202f000 fils", 2 * kBlock},
                      Hostile{"ScopesWithoutEnd", kHeaderStart, "$scope module m $end\n",
                              10'000'000, kD0 + kHeaderEnd, "portées imbriquées", 2 * kBlock},
                      Hostile{"LineWithoutEnd", kHeaderStart + kD0 + kHeaderEnd + "#0 1! #10 0",
                              "0", kGigabyte, "!\n", "plus de 64 Kio", 2 * kBlock},
                      Hostile{"TimePastTheLimit", kHeaderStart + kD0 + kHeaderEnd + "#0 1! #", "9",
                              30, " 0!\n", "temps trop grand", kBlock}),
    [](const auto& test) { return test.param.name; });

TEST(HostileTrace, EverythingUnderTheLimitsIsRead) {
  // 10,000 wires with names of 1,024 characters under scopes 4,096 deep
  // minus the name: all at their limits, and the file is still a trace.
  std::string header = "$timescale 1 ns $end\n";
  const std::string scope(2048 - 1, 's');
  header += "$scope module " + scope + " $end\n$scope module " + std::string(2048 - 1025, 't') +
            " $end\n";
  for (int i = 0; i < 9'999; ++i)
    header += "$var wire 1 %" + std::to_string(i) + " w" + std::to_string(i) + " $end\n";
  header += "$var wire 1 ! " + std::string(1022, 'x') + "D0 $end\n" + kHeaderEnd;
  std::istringstream in(header + "#0 1! #9223372036854775 0! #9223372036854775\n");
  VcdReader reader(in);
  ASSERT_TRUE(reader.Follow(std::string(1022, 'x') + "D0", 0));
  LevelStep step;
  ASSERT_TRUE(reader.Next(step));
  ASSERT_TRUE(reader.Next(step));
  EXPECT_EQ(step.time, Picoseconds{9223372036854775} * 1000);
}

TEST(HostileTrace, HalvesNearTheSixtyFourBitLimitAreReadAsTheyAre) {
  // Two halves of about 2^62 ps each, ending a little before 2^63.
  std::istringstream in(
      "$timescale 1 ps $end\n" + kD0 +
      "$enddefinitions $end\n"
      "#0 1! #1 0! #4611686018427387904 1! #9223372036854775804 0! #9223372036854775807\n");
  struct Nothing final : track::decode::DecodeListener {
    void OnPacket(const track::decode::Packet&) override { ++packets; }
    void OnPowerCut(const track::decode::PowerCut&) override {}
    int packets = 0;
  } nothing;
  const auto result = track::decode::Decode(in, "« flux »", {}, nothing);
  EXPECT_EQ(result.end, std::numeric_limits<Picoseconds>::max());
  EXPECT_EQ(result.timing.outOfRange, 2u);
  EXPECT_EQ(nothing.packets, 0);
}

TEST(HostileTrace, AVectorWiderThanAnIntCountsReadsPastItsValueAsTheFill) {
  // bus[5] is 2^31 + 5 bits from the right end: past any value text, so
  // the fill of the text's left end, 0 for "b1" and x (low) for "bx1".
  std::istringstream in(
      "$timescale 1 ns $end\n$var wire 1 ! D0 $end\n"
      "$var wire 2147483647 # bus [2147483647:-2147483648] $end\n$enddefinitions $end\n"
      "#0 b1 # #1 b0 # #2\n");
  VcdReader reader(in);
  ASSERT_TRUE(reader.Follow("bus[5]", 0));
  LevelStep step;
  ASSERT_TRUE(reader.Next(step));
  EXPECT_EQ(step.levels, 0);
  EXPECT_FALSE(reader.Next(step));
}

TEST(HostileTrace, TheDecoderNamesTheTraceAndTheLimit) {
  GeneratedFile file(kHeaderStart, "$var wire 1 % x $end\n", 1'000'000, kD0 + kHeaderEnd);
  std::istream in(&file);
  EXPECT_THAT([&] { track::decode::DecodePackets(in); },
              testing::ThrowsMessage<sys::FileError>(
                  testing::AllOf(testing::HasSubstr("Impossible de lire la trace « flux »"),
                                 testing::HasSubstr("10\u202f000"))));
}

}  // namespace
