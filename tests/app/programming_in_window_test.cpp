// SPDX-License-Identifier: GPL-3.0-or-later
// The address programming with the virtual decoder and a current sensor on
// the ack line, as `quendra --virtual --ack ack --trace` sets it up, in the
// real window: what the text area, the status bar and the message box say
// can be read here. Each run sends the whole script at real speed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <fstream>

#include "app/command_line.h"
#include "app/operations.h"
#include "dcc/cells.h"
#include "programming/packets.h"
#include "programming/service_mode/service_packets.h"
#include "tests/app/end_to_end.h"
#include "tests/support/temp_folder.h"
#include "track/decode/decode.h"
#include "window/frm_main.h"
#include "window/status_bar.h"

namespace app_testing {
namespace {

using testing_support::TempFolder;

track::TrackOptions TracedTo(const std::filesystem::path& trace, track::TrackOptions options) {
  options.trace = trace;
  return options;
}

struct ProgrammingWindow {
  explicit ProgrammingWindow(std::vector<std::string_view> arguments)
      : here(folder.path()),
        station(TracedTo(folder / "trace.vcd", app::ParseCommandLine(arguments).options.track),
                track::StationEnds{}),
        window(station.port(), app::OperationsOn(station, files),
               [this](QWidget&, const QString& message) {
                 messages.push_back(message.toStdString());
               }) {
    WriteDataFiles(folder);
    window.show();
  }

  void Click(const char* button) {
    auto* control = qobject_cast<QAbstractButton*>(&window.Control(button));
    ASSERT_NE(control, nullptr) << button;
    ASSERT_TRUE(control->isVisible()) << button;
    control->click();
  }
  void Type(const char* box, const char* text) {
    static_cast<QLineEdit&>(window.Control(box)).setText(QString::fromUtf8(text));
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const QString& line : window.textLines()) lines.push_back(line.toStdString());
    return lines;
  }
  std::string Status() const { return window.statusBar().panel(0).text().toStdString(); }

  TempFolder folder;
  testing_support::WorkingDirectory here;
  track::Station station;
  const store::DataFolder files;
  std::vector<std::string> messages;
  window::FrmMain window;
};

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
  if (!lines.empty() && lines.back().find("paquets partis abîmés") != std::string::npos)
    lines.pop_back();
  return lines;
}

TEST(ProgrammingInWindow, TheVirtualDecoderConfirmsItsNewAddressAndAnswersThere) {
  ProgrammingWindow run({"--virtual", "--ack", "ack"});
  run.Click("Command1");
  ASSERT_EQ(run.Lines(),
            std::vector<std::string>{"adresse du décodeur : 3 (adresse enregistrée : 3)"})
      << (run.messages.empty() ? "" : run.messages[0]);
  run.Type("Text1", "5");
  run.Click("Command2");
  EXPECT_EQ(run.messages, std::vector<std::string>{"Programmation effectuée"});
  EXPECT_EQ(
      WithoutSpoiltCount(run.Lines()),
      (std::vector<std::string>{"vérification de l'adresse 5", "le décodeur a confirmé l'adresse 5",
                                "fin de la programmation"}));
  EXPECT_EQ(run.Status(), "loco virtuelle : adresse 5, arrêt, marche avant, fonctions éteintes");
  EXPECT_EQ(run.station.port().last(), 0);

  // F1 at the old address, then at the new one.
  auto& signal = run.station.signal();
  for (const int address : {3, 5}) {
    const auto cells = programming::ByteCells(static_cast<std::uint8_t>(address));
    const std::array bytes{cells, programming::kF1OnCells,
                           dcc::XorCells({cells, programming::kF1OnCells})};
    for (int i = 0; i < 5; ++i) {
      signal.SendPacket(18, bytes);
      signal.SendGap(20);
    }
    signal.WriteLines(0);
    const auto functions = run.station.virtualPort()->decoder().state().functions;
    EXPECT_EQ(functions[1], address == 5) << "F1 sent to " << address;
  }
  run.station.port().WriteOutTrace();

  track::decode::DecodeOptions tolerant;
  tolerant.samplePeriod = track::decode::Microseconds(20);
  const auto packets = track::decode::DecodePacketsOfFile(run.folder / "trace.vcd", tolerant);
  const std::vector<std::uint8_t> verifyFive{0x74, 0x00, 0x05, 0x71};
  long long lastVerifyEnd = -1;
  int verifies = 0;
  for (const auto& packet : packets) {
    if (packet.ok() &&
        std::vector<std::uint8_t>(packet.bytes().begin(), packet.bytes().end()) == verifyFive) {
      ++verifies;
      lastVerifyEnd = packet.end / 1000;
    }
  }
  EXPECT_GE(verifies, 3) << "of the 5 verify packets";
  const auto pulses = AckPulses(run.folder / "trace.vcd");
  ASSERT_FALSE(pulses.empty()) << "no pulse on the ACK wire";
  bool answerAfterVerify = false;
  for (const auto& [rise, fall] : pulses) {
    EXPECT_GT(fall, rise) << "every pulse ends";
    if (rise > lastVerifyEnd - 60'000'000 && fall - rise >= 4'000'000) answerAfterVerify = true;
  }
  EXPECT_TRUE(answerAfterVerify) << pulses.size() << " pulses";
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
  EXPECT_EQ(run.Status(), "loco virtuelle : adresse 5, arrêt, marche avant, fonctions éteintes")
      << "it took the address all the same";
}

}  // namespace
}  // namespace app_testing
