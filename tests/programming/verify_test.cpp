// SPDX-License-Identifier: GPL-3.0-or-later
// The window's programming hearing the decoder: the verify after the
// script, and the read of CV 1 that shows the decoder's address.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "programming/address_programming.h"
#include "programming/read_address.h"
#include "programming/service_mode/service_track.h"
#include "tests/programming/run_on_recorders.h"
#include "tests/programming/service_mode/model_decoder.h"

namespace {

using programming_test::Step;
using programming_test::Steps;
using service_mode_test::ModelDecoder;
using testing_support::SignalEvent;
using track::kMillisecond;

// A decoder whose CV 1 holds `cv1`.
struct HoldingCv1 : ModelDecoder {
  HoldingCv1(testing_support::RecordedSignal& signal, std::uint8_t cv1) : ModelDecoder(signal) {
    cv(1) = cv1;
  }
};

class ProgrammingHeard : public programming_test::RunOnRecorders, public ::testing::Test {
 protected:
  track::AnswerLimits limits = track::kDecoderAnswerLimits;

  void ProgramListening() {
    programming::RunAddressProgramming(window, signal, store::DataFolder(folder.path()), &signal,
                                       limits, startAddressWrite);
  }
};

const std::string kVerifyFive = "packet 22 01110100 00000000 00000101 01110001 + listened gap 4";
// 250, the complement of 5: a value CV 1 cannot hold beside it.
const std::string kVerifyNotFive = "packet 22 01110100 00000000 11111010 10001110 + listened gap 4";
const std::string kListenedReset = "packet 22 00000000 00000000 00000000 + listened gap 4";

TEST_F(ProgrammingHeard, EndsWithTheDecodersConfirmationBeforeTheMessage) {
  HoldingCv1 decoder(signal, 5);
  ProgramListening();
  const auto steps = Steps(signal.events());
  ASSERT_GE(steps.size(), 5u);
  const std::vector<Step> verify(steps.end() - 5, steps.end());
  EXPECT_EQ(verify, (std::vector<Step>{{kVerifyFive, 5},
                                       {kListenedReset, 6 + 3},
                                       {kVerifyNotFive, 5},
                                       {kListenedReset, 6},
                                       {"write 0 x1"}}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"vérification de l'adresse 5",
                                                    "le décodeur a confirmé l'adresse 5",
                                                    "fin de la programmation"}));
  EXPECT_EQ(window.messages, std::vector<std::string>{"Programmation effectuée"});
}

// What the line did at the verify, and what the run made of it.
struct HearingCase {
  const char* what;
  bool answersEverything;
  std::int64_t pulse;   // the decoder's answers
  std::int64_t ackMax;  // the longest answer taken
  const char* said;     // on the text area; empty: confirmed
};

void PrintTo(const HearingCase& test, std::ostream* out) { *out << test.what; }

class Heard : public ProgrammingHeard, public ::testing::WithParamInterface<HearingCase> {};

TEST_P(Heard, ConfirmsOnlyAnAnswerAtTheNewAddressWithinTheLongestAndSilenceBeside) {
  HoldingCv1 decoder(signal, 3);
  decoder.answersEverything = GetParam().answersEverything;
  decoder.pulseLength = GetParam().pulse;
  limits.longest = GetParam().ackMax;
  const std::string said = GetParam().said;
  if (said.empty()) {
    ProgramListening();
    EXPECT_EQ(window.lines[1], "le décodeur a confirmé l'adresse 5");
    EXPECT_EQ(window.messages, std::vector<std::string>{"Programmation effectuée"});
    return;
  }
  EXPECT_THROW(ProgramListening(), programming::NotConfirmed);
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_NE(window.lines[1].find(said), std::string::npos) << window.lines[1];
  EXPECT_EQ(window.lines[1].find("a confirmé"), std::string::npos) << window.lines[1];
  EXPECT_EQ(signal.level(), 0);
  EXPECT_TRUE(window.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Heard,
    ::testing::Values(
        HearingCase{"a decoder that answers its new address only", false, 6 * kMillisecond,
                    8 * kMillisecond, ""},
        HearingCase{"a line that answers everything", true, 6 * kMillisecond, 8 * kMillisecond,
                    "la ligne d'acquittement répond à toutes les questions, à l'adresse 5 comme "
                    "à 250, que le CV 1 ne peut pas avoir en même temps : rien n'est confirmé"},
        HearingCase{"an answer longer than the longest taken", false, 12 * kMillisecond,
                    8 * kMillisecond,
                    "le décodeur n'a pas confirmé l'adresse 5 : aucune réponse du décodeur, "
                    "seulement des impulsions trop longues"},
        HearingCase{"the same answer with --ack-max above it", false, 12 * kMillisecond,
                    15 * kMillisecond, ""}));

TEST_F(ProgrammingHeard, TheWritePacketsAreListenedToAndStayTheSame) {
  HoldingCv1 decoder(signal, 5);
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
  HoldingCv1 decoder(signal, GetParam().cv1);
  decoder.takesWrites = false;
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
    ::testing::Values(SilenceCase{"a line that never moves", false, 9, "n'a jamais bougé"},
                      SilenceCase{"a decoder that answered the writes, not the verify", true, 9,
                                  "aucune réponse du décodeur"},
                      SilenceCase{"a decoder that kept the stored address", false, 3,
                                  "le décodeur n'a pas confirmé l'adresse 5 : il répond toujours "
                                  "à l'adresse 3, il n'a donc pas pris les paquets d'écriture"}));

class DecoderAddress : public programming_test::RunOnRecorders, public ::testing::Test {
 protected:
  void Read() {
    programming::ReadDecoderAddress(window, signal, signal, store::DataFolder(folder.path()));
  }
};

TEST_F(DecoderAddress, IsReadBitByBitAndShownBesideTheStoredOne) {
  HoldingCv1 decoder(signal, 9);
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  EXPECT_EQ(signal.level(), 0);
  int bitVerifies = 0;
  for (const auto& packet : signal.packets()) {
    bitVerifies += testing_support::CellText(packet.bytes[0]) == "01111000" ? 1 : 0;
  }
  EXPECT_EQ(bitVerifies, 9 * service_mode::kServiceMode.commands) << "each bit as 0, bit 7 as 1";
}

// Without freq.txt in clock timing, as the address programming itself runs.
TEST_F(DecoderAddress, InClockTimingIsReadWithoutFreqTxt) {
  std::filesystem::remove(folder / "freq.txt");
  signal.needsDelayCount = false;
  HoldingCv1 decoder(signal, 9);
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  ASSERT_FALSE(signal.events().empty());
  EXPECT_EQ(signal.events().front().kind, SignalEvent::Kind::kStart);
  EXPECT_EQ(signal.events().front().q1, 0) << "an empty timing, as a clock-timed layer takes";
}

TEST_F(DecoderAddress, InCountTimingStartsFromTheQ1OfFreqTxt) {
  HoldingCv1 decoder(signal, 9);
  Read();
  ASSERT_FALSE(signal.events().empty());
  EXPECT_EQ(signal.events().front().kind, SignalEvent::Kind::kStart);
  EXPECT_EQ(signal.events().front().q1, 2300);
}

TEST_F(DecoderAddress, AValueTheDecoderDeniesIsReadOnceMore) {
  HoldingCv1 decoder(signal, 9);
  // "bit 1 = 0?" goes unheard the first time: that reading finds 11.
  decoder.deafTo = service_mode::kServiceMode.commands;
  Read();
  EXPECT_EQ(window.lines,
            std::vector<std::string>{"adresse du décodeur : 9 (adresse enregistrée : 3)"});
  int byteVerifies = 0;
  for (const auto& packet : signal.packets()) {
    byteVerifies += testing_support::CellText(packet.bytes[0]) == "01110100" ? 1 : 0;
  }
  EXPECT_EQ(byteVerifies, 4 * service_mode::kServiceMode.commands)
      << "of 11 and its complement, denied, then of 9 and its complement";
}

TEST_F(DecoderAddress, ADecoderThatDoesNotAnswerIsNotReadAsZero) {
  HoldingCv1 decoder(signal, 9);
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
  EXPECT_EQ(static_cast<int>(signal.packets().size()),
            service_mode::kServiceMode.powerOnPackets + service_mode::kServiceMode.packetsPerAsk());
  EXPECT_EQ(signal.level(), 0);
}

}  // namespace
