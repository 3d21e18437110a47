// SPDX-License-Identifier: GPL-3.0-or-later
// The address programming with the virtual decoder and a current sensor on
// the ack line, as `quendra --virtual --ack ack --trace` sets it up, in the
// real window: what the text area, the status bar and the message box say
// can be read here. Each run sends the whole script at real speed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <fstream>

#include "app/command_line.h"
#include "app/operations.h"
#include "dcc/cells.h"
#include "programming/packets.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "tests/app/end_to_end.h"
#include "tests/app/window_in_process.h"
#include "tests/support/temp_folder.h"
#include "track/decode/decode.h"
#include "window/frm_main.h"

namespace app_testing {
namespace {

using ProgrammingWindow = WindowInProcess;

// The rises and falls of the ACK wire in the trace, in ns.
std::vector<std::pair<long long, long long>> AckPulses(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::vector<std::pair<long long, long long>> pulses;
  long long now = 0;
  for (std::string token; in >> token;) {
    if (token[0] == '#' && token.size() > 1 && std::isdigit(static_cast<unsigned char>(token[1]))) {
      now = std::stoll(token.substr(1));
    } else if (token == "1#") {
      pulses.emplace_back(now, -1);
    } else if (token == "0#" && !pulses.empty()) {
      pulses.back().second = now;
    }
  }
  return pulses;
}

// The text area without the line the bit layer adds when the machine
// spoilt packets (each sent again): how many depends on the machine's load,
// not on the program.
std::vector<std::string> WithoutSpoiltCount(std::vector<std::string> lines) {
  if (!lines.empty() && (lines.back().find("paquets partis abîmés") != std::string::npos ||
                         lines.back().find("paquet parti abîmé") != std::string::npos))
    lines.pop_back();
  return lines;
}

// The virtual decoder's status line after the script's 500 writes, which it
// took for packets to a locomotive, having left service mode.
::testing::Matcher<std::string> IsAtAddressThreeHavingIgnoredTheWrites() {
  return ::testing::AllOf(
      ::testing::StartsWith("loco virtuelle : adresse 3, arrêt, marche avant, fonctions "
                            "éteintes ; 5"),
      ::testing::HasSubstr(" paquets de service ignorés, arrivés plus de 20 ms après le dernier "
                           "paquet valide"));
}

// The script's write packets end more than 30 ms apart (50 zero-bits after
// each, and the planner's wait), and the first comes more than 20 ms after
// the last reset: a decoder that leaves service mode 20 ms after the last
// valid packet takes none of them. The read of Command1, made as quendra-cv makes it,
// reaches it; the verify after the script tells the user the truth.
TEST(ProgrammingInWindow, TheVerifyTellsThatADecoderThatKeepsTheRuleDidNotTakeTheScriptsWrite) {
  ProgrammingWindow run({"--virtual", "--ack", "ack"});
  run.Click("Command1");
  ASSERT_EQ(run.Lines(),
            std::vector<std::string>{"adresse du décodeur : 3 (adresse enregistrée : 3)"})
      << (run.messages.empty() ? "" : run.messages[0]);
  run.Type("Text1", "5");
  run.Click("Command2");
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_THAT(run.messages[0],
              ::testing::StartsWith("Programmation non confirmée : le décodeur n'a pas confirmé "
                                    "l'adresse 5"));
  EXPECT_EQ(WithoutSpoiltCount(run.Lines()),
            (std::vector<std::string>{
                "vérification de l'adresse 5",
                "le décodeur n'a pas confirmé l'adresse 5 : il répond toujours à l'adresse 3, il "
                "n'a donc pas pris les paquets d'écriture de la programmation (un décodeur qui "
                "quitte le mode service 20 ms après le dernier paquet ne les prend pas) ; "
                "programmez-le avec « quendra-cv --ack LIGNE address 5 », LIGNE étant celle "
                "donnée à --ack"}));
  // Each of the 500 writes, and any sent again for one the machine spoilt.
  EXPECT_THAT(run.Status(), IsAtAddressThreeHavingIgnoredTheWrites());
  EXPECT_EQ(run.station.port().last(), 0);

  // F1 still at the old address, not at the new one.
  auto& signal = run.station.signal();
  for (const int address : {5, 3}) {
    const auto cells = service_mode::ByteCells(static_cast<std::uint8_t>(address));
    const std::array bytes{cells, programming::kF1OnCells,
                           dcc::XorCells({cells, programming::kF1OnCells})};
    for (int i = 0; i < 5; ++i) {
      signal.SendPacket(18, bytes);
      signal.SendGap(20);
    }
    signal.WriteLines(0);
    const auto functions = run.station.virtualPort()->decoder().state().functions;
    EXPECT_EQ(functions[1], address == 3) << "F1 sent to " << address;
  }
  run.station.port().WriteOutTrace();

  // The verify of 5 went out whole and nothing answered it; the verify of
  // 3 that followed it was answered.
  track::decode::DecodeOptions tolerant;
  tolerant.samplePeriod = track::decode::Microseconds(20);
  const auto packets = track::decode::DecodePacketsOfFile(run.folder / "trace.vcd", tolerant);
  const std::vector<std::uint8_t> verifyFive{0x74, 0x00, 0x05, 0x71};
  const std::vector<std::uint8_t> verifyThree{0x74, 0x00, 0x03, 0x77};
  long long firstVerifyEnd = -1;
  long long verifyThreeStart = -1;
  int verifies = 0;
  for (const auto& packet : packets) {
    const std::vector<std::uint8_t> bytes(packet.bytes().begin(), packet.bytes().end());
    if (packet.ok() && bytes == verifyFive) {
      ++verifies;
      if (firstVerifyEnd < 0) firstVerifyEnd = packet.end / 1000;
    }
    // Command1's read asked the same before the script.
    if (packet.ok() && bytes == verifyThree && firstVerifyEnd >= 0 && verifyThreeStart < 0)
      verifyThreeStart = packet.start / 1000;
  }
  EXPECT_GE(verifies, 3) << "of the 5 verify packets";
  ASSERT_GT(verifyThreeStart, firstVerifyEnd);
  bool threeAnswered = false;
  for (const auto& [rise, fall] : AckPulses(run.folder / "trace.vcd")) {
    EXPECT_FALSE(rise > firstVerifyEnd && rise < verifyThreeStart)
        << "a pulse on the ACK wire after the verify of 5, at " << rise;
    threeAnswered = threeAnswered || rise > verifyThreeStart;
  }
  EXPECT_TRUE(threeAnswered) << "the decoder answers at the address it kept";
}

TEST(ProgrammingInWindow, ADecoderThatDoesNotAnswerIsSaidAndTheTrackEndsAtZero) {
  ProgrammingWindow run({"--virtual", "--virtual-silent", "--ack", "ack"});
  run.Click("Command1");
  ASSERT_EQ(run.Lines().size(), 1u) << (run.messages.empty() ? "" : run.messages[0]);
  EXPECT_NE(run.Lines()[0].find("le décodeur n'a pas donné son adresse"), std::string::npos)
      << run.Lines()[0];
  run.Type("Text1", "5");
  run.Click("Command2");
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_NE(run.messages[0].find(
                "Programmation non confirmée : le décodeur n'a pas confirmé l'adresse 5"),
            std::string::npos)
      << run.messages[0];
  const auto lines = WithoutSpoiltCount(run.Lines());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("n'a jamais bougé"), std::string::npos) << lines[1];
  EXPECT_EQ(run.station.port().last(), 0);
  EXPECT_TRUE(run.window.Control("Command2").isVisible()) << "ready for another try";
  EXPECT_THAT(run.Status(), IsAtAddressThreeHavingIgnoredTheWrites())
      << "the script's writes came too far apart for it to take them";
}

}  // namespace
}  // namespace app_testing
