// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/verify.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "programming/address_programming.h"
#include "programming/read_address.h"
#include "tests/programming/run_on_recorders.h"

namespace {

using programming_test::Bits;
using programming_test::Step;
using programming_test::Steps;
using testing_support::Cells;
using testing_support::SignalEvent;
using track::kMillisecond;

// A decoder on the recorded track as far as verifies go: it holds CV 1 and
// draws current for 6 ms, 1 ms after the end of each verify packet that
// matches it. `answers` false: it hears but never answers.
struct ModelDecoder {
  explicit ModelDecoder(testing_support::RecordedSignal& signal, std::uint8_t held) : cv1(held) {
    signal.onEvent = [this, &signal](const SignalEvent& event) {
      if (event.kind == SignalEvent::Kind::kPacket && answers && Matches(event)) {
        if (deafTo > 0) {
          --deafTo;
          return;
        }
        pulseFrom = signal.now() + kMillisecond;
      }
    };
    signal.ackLine = [this](std::int64_t time) {
      return pulseFrom && *pulseFrom <= time && time < *pulseFrom + 6 * kMillisecond;
    };
  }

  bool Matches(const SignalEvent& packet) const {
    if (packet.bytes.size() != 4 || packet.count < 20) return false;
    const std::string instruction = testing_support::CellText(packet.bytes[0]);
    const std::string data = testing_support::CellText(packet.bytes[2]);
    if (instruction == "01110100")
      return data == testing_support::CellText(programming::ByteCells(cv1));
    if (instruction != "01111000" || data.substr(0, 4) != "1110") return false;
    const int position = std::stoi(data.substr(5), nullptr, 2);
    return ((cv1 >> position) & 1) == data[4] - '0';
  }

  std::uint8_t cv1;
  bool answers = true;
  int deafTo = 0;  // matching packets it misses first
  std::optional<std::int64_t> pulseFrom;
};

TEST(VerifyPackets, ByteVerifyOfFiveGoesOutBitForBit) {
  const auto packet = programming::VerifyBytePacket(5);
  EXPECT_EQ(Bits(testing_support::Packet(30, packet), testing_support::Gap(0)),
            std::string(30, '1') + " 0 01110100 0 00000000 0 00000101 0 01110001 1 ");
}

TEST(VerifyPackets, BitVerifiesCarryThePositionAndTheValue) {
  EXPECT_EQ(
      programming::VerifyBitPacket(3, true),
      (std::vector{Cells("01111000"), Cells("00000000"), Cells("11101011"), Cells("10010011")}));
  EXPECT_EQ(
      programming::VerifyBitPacket(0, false),
      (std::vector{Cells("01111000"), Cells("00000000"), Cells("11100000"), Cells("10011000")}));
  EXPECT_EQ(programming::VerifyBitPacket(7, true)[2], Cells("11101111"));
}

TEST(AskDecoder, ResetsThenVerifiesThenResetsWithTheLineReadAfterEveryPacket) {
  testing_support::RecordedSignal signal;
  std::vector<track::AckSample> heard;
  programming::AskDecoder(signal, signal, programming::VerifyBytePacket(5), heard);
  const std::string reset = "packet 30 00000000 00000000 00000000 + listened gap 30";
  const std::string verify = "packet 30 01110100 00000000 00000101 01110001 + listened gap 30";
  EXPECT_EQ(Steps(signal.events()), (std::vector<Step>{{reset, 5}, {verify, 8}, {reset, 6}}));
  EXPECT_EQ(heard.size(), 19u * 30u);
}

TEST(AskDecoder, HearsADecoderThatHoldsTheValueAndOnlyThen) {
  testing_support::RecordedSignal signal;
  ModelDecoder decoder(signal, 5);
  std::vector<track::AckSample> heard;
  const auto yes = programming::AskDecoder(signal, signal, programming::VerifyBytePacket(5), heard);
  EXPECT_EQ(yes.heard, track::Heard::kAnswer);
  EXPECT_GE(yes.longest, 5 * kMillisecond);
  decoder.pulseFrom.reset();
  const auto no = programming::AskDecoder(signal, signal, programming::VerifyBytePacket(3), heard);
  EXPECT_EQ(no.heard, track::Heard::kLineNeverMoved);
}

class ProgrammingHeard : public programming_test::RunOnRecorders, public ::testing::Test {
 protected:
  void ProgramListening() {
    programming::RunAddressProgramming(window, signal, store::DataFolder(folder.path()), &signal);
  }
};

TEST_F(ProgrammingHeard, EndsWithTheDecodersConfirmationBeforeTheMessage) {
  ModelDecoder decoder(signal, 5);
  ProgramListening();
  const auto steps = Steps(signal.events());
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps[steps.size() - 4].what, "packet 30 00000000 00000000 00000000 + listened gap 30");
  EXPECT_EQ(steps[steps.size() - 3].what,
            "packet 30 01110100 00000000 00000101 01110001 + listened gap 30");
  EXPECT_EQ(steps.back().what, "write 0 x1");
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vérification de l'adresse 5",
                                                    "le décodeur a confirmé l'adresse 5",
                                                    "fin de la programmation"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Programmation effectuée"});
}

TEST_F(ProgrammingHeard, TheWritePacketsAreListenedToAndStayTheSame) {
  ModelDecoder decoder(signal, 5);
  ProgramListening();
  const auto steps = Steps(signal.events());
  const Step writes{"packet 30 01111100 00000000 00000101 01111001 + listened gap 50", 500};
  EXPECT_NE(std::find(steps.begin(), steps.end(), writes), steps.end());
}

struct SilenceCase {
  const char* what;
  bool answersWrites;  // the line moves while the writes go out
  std::uint8_t cv1;
  const char* said;
};

void PrintTo(const SilenceCase& test, std::ostream* out) { *out << test.what; }

class NotConfirmed : public ProgrammingHeard, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(NotConfirmed, CutsTheTrackSaysWhyAndLeavesTheControls) {
  ModelDecoder decoder(signal, GetParam().cv1);
  if (GetParam().answersWrites) {
    const auto verifyOnly = signal.onEvent;
    signal.onEvent = [&, verifyOnly](const SignalEvent& event) {
      verifyOnly(event);
      if (event.kind == SignalEvent::Kind::kPacket && event.bytes.size() == 4 &&
          testing_support::CellText(event.bytes[0]) == "01111100") {
        decoder.pulseFrom = signal.now() + kMillisecond;
      }
    };
  }
  try {
    ProgramListening();
    FAIL() << "confirmed";
  } catch (const programming::NotConfirmed& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().said), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("circuit est coupé"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(signal.level(), 0);
  EXPECT_EQ(signal.events().back().kind, SignalEvent::Kind::kWrite);
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_NE(window.lines[1].find(GetParam().said), std::string::npos) << window.lines[1];
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.programmingControlsShown) << "the controls stay for another try";
}

INSTANTIATE_TEST_SUITE_P(
    Silences, NotConfirmed,
    ::testing::Values(SilenceCase{"a line that never moves", false, 3, "n'a jamais bougé"},
                      SilenceCase{"a decoder that answered the writes, not the verify", true, 3,
                                  "aucune réponse du décodeur"}));

class DecoderAddress : public programming_test::RunOnRecorders, public ::testing::Test {
 protected:
  void Read() {
    programming::ReadDecoderAddress(window, signal, signal, store::DataFolder(folder.path()));
  }
};

TEST_F(DecoderAddress, IsReadBitByBitAndShownBesideTheStoredOne) {
  ModelDecoder decoder(signal, 9);
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  EXPECT_EQ(signal.level(), 0);
  int bitVerifies = 0;
  for (const auto& packet : signal.packets()) {
    bitVerifies += testing_support::CellText(packet.bytes[0]) == "01111000" ? 1 : 0;
  }
  EXPECT_EQ(bitVerifies, 8 * programming::kAsking.verifies);
}

// Without freq.txt in clock timing, as the address programming itself runs.
TEST_F(DecoderAddress, InClockTimingIsReadWithoutFreqTxt) {
  std::filesystem::remove(folder / "freq.txt");
  signal.needsDelayCount = false;
  ModelDecoder decoder(signal, 9);
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  ASSERT_FALSE(signal.events().empty());
  EXPECT_EQ(signal.events().front().kind, SignalEvent::Kind::kStart);
  EXPECT_EQ(signal.events().front().q1, 0) << "an empty timing, as a clock-timed layer takes";
}

TEST_F(DecoderAddress, InCountTimingStartsFromTheQ1OfFreqTxt) {
  ModelDecoder decoder(signal, 9);
  Read();
  ASSERT_FALSE(signal.events().empty());
  EXPECT_EQ(signal.events().front().kind, SignalEvent::Kind::kStart);
  EXPECT_EQ(signal.events().front().q1, 2300);
}

TEST_F(DecoderAddress, AValueTheDecoderDeniesIsReadOnceMore) {
  ModelDecoder decoder(signal, 9);
  decoder.deafTo = programming::kAsking.verifies;  // bit 0 goes unheard the first time
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  int byteVerifies = 0;
  for (const auto& packet : signal.packets()) {
    byteVerifies += testing_support::CellText(packet.bytes[0]) == "01110100" ? 1 : 0;
  }
  EXPECT_EQ(byteVerifies, 2 * programming::kAsking.verifies) << "of 8, denied, then of 9";
}

TEST_F(DecoderAddress, ADecoderThatDoesNotAnswerIsNotReadAsZero) {
  ModelDecoder decoder(signal, 9);
  decoder.answers = false;
  Read();
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_NE(
      window.lines[0].find("n'a pas donné son adresse : la ligne d'acquittement n'a jamais bougé"),
      std::string::npos)
      << window.lines[0];
  EXPECT_NE(window.lines[0].find("(adresse enregistrée : 3)"), std::string::npos)
      << window.lines[0];
  EXPECT_EQ(signal.level(), 0);
}

TEST_F(DecoderAddress, AStuckLineStopsTheReadAtOnce) {
  signal.ackLine = [](std::int64_t) { return true; };
  Read();
  ASSERT_EQ(window.lines.size(), 1u);
  EXPECT_NE(window.lines[0].find("restée active"), std::string::npos) << window.lines[0];
  EXPECT_EQ(signal.packets().size(), 19u);
  EXPECT_EQ(signal.level(), 0);
}

}  // namespace
