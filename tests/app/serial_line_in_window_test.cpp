// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the virtual serial adapter, as `quendra --virtual-serial`
// sets it up, with the program's own operations: what the text area, the
// status bar and the message box say can be read here, and the adapter's
// lines looked at.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>

#include "app/command_line.h"
#include "app/operations.h"
#include "tests/app/end_to_end.h"
#include "tests/app/window_in_process.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "track/decode/decode.h"
#include "track/virtual/virtual_serial_adapter.h"
#include "window/frm_main.h"

namespace app_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The window on the virtual serial adapter, its adapter at hand.
struct SerialWindow : WindowInProcess {
  using WindowInProcess::WindowInProcess;
  track::VirtualSerialAdapter& adapter() {
    return dynamic_cast<track::VirtualSerialAdapter&>(station.serialPort()->device());
  }
};

constexpr const char* kRateLine =
    "l'adaptateur série virtuel : 17\u202f241 bauds, une cellule de 58,00 µs pour chaque "
    "demi-période des bits 1.";

// The text area without the line that says how often the line ran dry,
// the writer having come back late: that depends on the machine's load.
std::vector<std::string> WithoutUnderruns(std::vector<std::string> lines) {
  std::erase_if(lines,
                [](const std::string& line) { return line.starts_with("ligne série vidée"); });
  return lines;
}

// The ends of the script's write packets in the trace, ns.
std::vector<long long> WriteEnds(const std::filesystem::path& trace) {
  const std::vector<std::uint8_t> writeFive{0x7C, 0x00, 0x05, 0x79};
  std::vector<long long> ends;
  for (const auto& packet : track::decode::DecodePacketsOfFile(trace)) {
    if (packet.ok() &&
        std::vector<std::uint8_t>(packet.bytes().begin(), packet.bytes().end()) == writeFive)
      ends.push_back(packet.end / 1000);
  }
  return ends;
}

// On the serial line the script's 50 zero-bits after each write take 2
// cells a half at least (116 µs), and the write packets end 26.1 ms apart
// (measured in the trace: 26,101 to 26,217 µs, where the ideal waveform
// would give 21.0 ms: the halves stretch to where the bytes' frames fall).
// The decoder, which leaves service mode 20 ms after the last valid packet,
// takes the first write, then none of the 499 others: it needs two in a
// row. The verify after the script tells the user so, as on the parallel
// port.
class SerialLineWithSensor : public ::testing::TestWithParam<const char*> {};

TEST_P(SerialLineWithSensor, TheVerifyTellsThatADecoderThatKeepsTheRuleDidNotTakeTheScriptsWrite) {
  SerialWindow run({"--virtual-serial", "--virtual-latency", GetParam(), "--ack", "cts"});
  run.Click("Command1");
  ASSERT_EQ(
      WithoutUnderruns(run.Lines()),
      (std::vector<std::string>{"adresse du décodeur : 3 (adresse enregistrée : 3)", kRateLine}))
      << (run.messages.empty() ? "" : run.messages[0]);
  run.Type("Text1", "5");
  run.Click("Command2");
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_THAT(run.messages[0], StartsWith("Programmation non confirmée : le décodeur n'a pas "
                                          "confirmé l'adresse 5"));
  EXPECT_THAT(run.Status(), AllOf(StartsWith("loco virtuelle : adresse 3, arrêt"),
                                  HasSubstr("; 499 paquets de service ignorés, arrivés plus de "
                                            "20 ms après le dernier paquet valide")));
  EXPECT_EQ(run.adapter().decoder().cv(1), 3);
  EXPECT_EQ(run.folder.Read("loco1.txt"), AddressFile(5)) << "the script stores it first";
  EXPECT_FALSE(run.adapter().powered());

  run.station.port().WriteOutTrace();
  const auto ends = WriteEnds(run.folder / "trace.vcd");
  ASSERT_EQ(ends.size(), 500u);
  long long closest = ends[1] - ends[0];
  for (std::size_t i = 1; i < ends.size(); ++i) closest = std::min(closest, ends[i] - ends[i - 1]);
  EXPECT_GT(closest, track::VirtualDecoder::kServiceModeLapse)
      << "ns between two write packets' ends";
}

// The modem lines reported at once, and every 16 ms as an FTDI chip does
// before the program shortens its latency timer.
INSTANTIATE_TEST_SUITE_P(Reports, SerialLineWithSensor, ::testing::Values("0", "16"));

// Without a sensor nothing is verified: the script ends as on the parallel
// port, the new address in loco1.txt.
TEST(SerialLineInWindow, WithoutASensorTheScriptEndsWithProgrammationEffectuee) {
  SerialWindow run({"--virtual-serial"});
  run.Click("Command1");
  run.Type("Text1", "5");
  run.Click("Command2");
  ASSERT_EQ(run.messages.size(), 1u);
  EXPECT_THAT(run.messages[0], HasSubstr("Programmation effectuée"));
  EXPECT_EQ(run.folder.Read("loco1.txt"), AddressFile(5));
  EXPECT_FALSE(run.adapter().powered());
  run.station.port().WriteOutTrace();
  const auto track = testing_support::ReadSentTrack(run.folder / "trace.vcd");
  EXPECT_EQ(track.powerCuts, 2) << "the cut of the script and the end";
  EXPECT_EQ(track.lastLevels, "00");
}

class SerialCalibrationButton : public ::testing::TestWithParam<const char*> {};

// The UART times the cells: neither calibration button sends anything or
// touches freq.txt.
TEST_P(SerialCalibrationButton, SaysThereIsNothingToCalibrateAndLeavesFreqTxtAlone) {
  SerialWindow run({"--virtual-serial"});
  const std::string count = "1234\r\n";
  run.folder.Write("freq.txt", count);
  run.Click("Command3");
  run.Click(GetParam());
  EXPECT_EQ(run.Lines(), std::vector<std::string>{
                             "Sur une ligne série, le port cadence lui-même chaque demi-bit : il "
                             "n'y a rien à étalonner, et freq.txt reste tel quel."});
  EXPECT_TRUE(run.messages.empty()) << run.messages.front();
  EXPECT_EQ(run.folder.Read("freq.txt"), count);
  EXPECT_FALSE(run.station.port().open()) << "nothing was sent";
}

INSTANTIATE_TEST_SUITE_P(RechercheEtTestFrequence, SerialCalibrationButton,
                         ::testing::Values("Command5", "Command4"));

// « out 888,1 » lets TX go high and « out 888,0 » holds it low, the track
// unpowered both times.
TEST(SerialLineInWindow, TheTestLevelsSetTxWithThePowerOff) {
  SerialWindow run({"--virtual-serial"});
  run.Click("Command3");
  run.Click("Command6");
  EXPECT_FALSE(run.adapter().txHeldLow()) << "out 888,1";
  EXPECT_FALSE(run.adapter().powered()) << "out 888,1";
  run.Click("Command7");
  EXPECT_TRUE(run.adapter().txHeldLow()) << "out 888,0";
  EXPECT_FALSE(run.adapter().powered()) << "out 888,0";
  run.Click("Command6");
  EXPECT_FALSE(run.adapter().txHeldLow()) << "out 888,1 again";
  EXPECT_TRUE(run.messages.empty()) << run.messages.front();
}

}  // namespace
}  // namespace app_testing
