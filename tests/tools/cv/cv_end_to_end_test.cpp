// SPDX-License-Identifier: GPL-3.0-or-later
// quendra-cv run as the user runs it, on the virtual port with the virtual
// decoder, its trace read back by quendra-decode. The track runs at real
// speed.
//
// The machine may spoil service-mode packets now and then; quendra-cv sends
// each one again, and that is all these tests need. A machine so busy that
// quendra-cv gives up (exit status 3, "ne peut pas tenir le rythme") proves
// nothing about the commands: such a run is made again, a few times at
// most, and a test whose every attempt met it fails and says so.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string_view>
#include <thread>

#include "dcc/cells.h"
#include "programming/service_mode/service_packets.h"
#include "tests/support/sent_packets.h"
#include "tests/support/temp_folder.h"
#include "tools/cv/cv_command.h"
#include "track/signal/clocked_track_signal.h"

namespace {

using ::testing::HasSubstr;
using testing_support::TempFolder;

constexpr int kAttempts = 3;
constexpr const char* kTimingLost = "ne peut pas tenir le rythme";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  int attempts = 0;
};

// Runs `program` with `arguments` (shell words) in `folder`.
Outcome RunProgram(const TempFolder& folder, const std::string& program,
                   const std::string& arguments) {
  const std::string command =
      "cd " + folder.path().string() + " && " + program + " " + arguments + " >out.txt 2>err.txt";
  const int raw = std::system(command.c_str());
  Outcome outcome;
  if (WIFEXITED(raw)) outcome.status = WEXITSTATUS(raw);
  outcome.out = folder.Read("out.txt");
  outcome.err = folder.Read("err.txt");
  return outcome;
}

// quendra-cv on the virtual port with its decoder heard on `ack`, tracing to
// trace.vcd, made again while the machine cannot hold the timing.
Outcome RunCv(const TempFolder& folder, const std::string& arguments) {
  Outcome outcome;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    outcome = RunProgram(folder, QUENDRA_CV_PROGRAM,
                         "--virtual --ack ack --trace trace.vcd " + arguments);
    outcome.attempts = attempt;
    const bool timingLost = outcome.status == tools::kCvTrackFailed &&
                            outcome.err.find(kTimingLost) != std::string::npos;
    if (!timingLost) break;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return outcome;
}

// Fails, saying so, when every attempt met a machine unable to hold the
// timing, so that such a run never passes for a working one.
::testing::AssertionResult TimingHeld(const Outcome& outcome) {
  if (outcome.status != tools::kCvTrackFailed || outcome.err.find(kTimingLost) == std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the machine could not hold the DCC timing in " << outcome.attempts
         << " attempts, so the commands were never run through:\n"
         << outcome.err;
}

// What quendra-decode makes of the trace.
std::string Decoded(const TempFolder& folder) {
  return RunProgram(folder, QUENDRA_DECODE_PROGRAM, "--sample-period 20 trace.vcd").out;
}

// Whether one line of `text` holds both `first` and `second`.
bool AnyLineHasBoth(const std::string& text, std::string_view first, std::string_view second) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
      return true;
  return false;
}

TEST(CvEndToEnd, DumpInJsonLinesReadsTheVirtualDecodersFactoryValues) {
  TempFolder folder;
  const Outcome dump = RunCv(folder, "dump --json");
  ASSERT_TRUE(TimingHeld(dump));
  ASSERT_EQ(dump.status, tools::kCvAllConfirmed) << dump.err;
  EXPECT_THAT(dump.out,
              HasSubstr("{\"cv\":1,\"value\":3,\"meaning\":\"adresse courte, en usage\"}\n"));
  EXPECT_THAT(dump.out, HasSubstr("{\"cv\":29,\"value\":6,"));
  EXPECT_THAT(dump.out, HasSubstr("\"maker\":13,"));
  EXPECT_THAT(dump.err, HasSubstr("CV 29 lu (12 sur 12)"));

  const std::string decoded = Decoded(folder);
  EXPECT_THAT(decoded, HasSubstr("mode service : vérification du bit 7 du CV 29 = 1"));
  EXPECT_THAT(decoded, HasSubstr("mode service : vérification du CV 29 = 6"));
  EXPECT_THAT(decoded, HasSubstr("réinitialisation des décodeurs"));
  EXPECT_THAT(decoded, HasSubstr("acquitté"));
}

TEST(CvEndToEnd, AWriteOfCv29ThenItsReadGive34) {
  TempFolder folder;
  const Outcome run = RunCv(folder, "write 29=34 read 29");
  ASSERT_TRUE(TimingHeld(run));
  ASSERT_EQ(run.status, tools::kCvAllConfirmed) << run.err;
  EXPECT_EQ(run.out, "CV 29 = 34 (0b00100010) écrit et confirmé\nCV 29 = 34 (0b00100010)\n");

  // A busy machine may spoil a packet of the write; the question then starts
  // again from its resets, so the answer may come on a later run of writes.
  const std::string decoded = Decoded(folder);
  EXPECT_TRUE(AnyLineHasBoth(decoded, "mode service : écriture du CV 29 = 34", "acquitté"))
      << "the write is answered:\n"
      << decoded;
  EXPECT_THAT(decoded, HasSubstr("mode service : vérification du CV 29 = 34"));
}

TEST(CvEndToEnd, ASilentDecoderIsSaidAndExitsWithOne) {
  TempFolder folder;
  const Outcome run = RunCv(folder, "--virtual-silent read 1");
  ASSERT_TRUE(TimingHeld(run));
  EXPECT_EQ(run.status, tools::kCvDecoderFailed) << run.err;
  EXPECT_THAT(run.err, HasSubstr("lecture du CV 1 : aucun décodeur n'a répondu"));
  EXPECT_TRUE(run.out.empty()) << run.out;

  const std::string decoded = Decoded(folder);
  EXPECT_THAT(decoded, HasSubstr("mode service : vérification du bit 0 du CV 1 = 0"));
  EXPECT_THAT(decoded, ::testing::Not(HasSubstr("acquitté")));
}

// Speed packets, each sent until the station's virtual decoder has had a
// few whole, then the track cut: what it took of them.
int Drive(track::Station& station, const std::vector<std::uint8_t>& address, std::uint8_t speed) {
  std::vector<dcc::BitCells> bytes;
  for (const auto byte : address) bytes.push_back(service_mode::ByteCells(byte));
  bytes.push_back(service_mode::ByteCells(speed));
  dcc::BitCells check{};
  for (const auto& byte : bytes) check = dcc::XorCells({check, byte});
  bytes.push_back(check);
  auto& signal = station.signal();
  const int before = station.virtualDecoder()->goodPackets();
  for (int i = 0; i < 20 && station.virtualDecoder()->goodPackets() < before + 3; ++i) {
    signal.SendPacket(18, bytes);
    signal.SendGap(20);
  }
  signal.WriteLines(0);
  return station.virtualDecoder()->goodPackets() - before;
}

// After `address 1234`: the decoder no longer answers at its old short
// address 3, and drives at the long one.
void ExpectItDrivesAt1234Only(track::Station& station) {
  ASSERT_GE(Drive(station, {3}, 0x6A), 3) << "short address 3, step 17";
  EXPECT_EQ(station.virtualDecoder()->state().speedStep, 0) << "3 is no longer its own";
  ASSERT_GE(Drive(station, {0xC4, 0xD2}, 0x6B), 3) << "long address 1234, step 19";
  EXPECT_EQ(station.virtualDecoder()->state().speedStep, 19);
  EXPECT_EQ(station.virtualDecoder()->state().address, 1234);
}

// In the process, so that the virtual decoder can be driven after the
// address is written.
TEST(CvEndToEnd, ALongAddressLeavesCv17Cv18AndCv29AndTheDecoderDrivesThere) {
  TempFolder folder;
  const std::vector<std::string_view> words{"--virtual", "--ack", "ack", "address", "1234"};
  const auto line = tools::ParseCvCommandLine(words);
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    track::Station station(line.track, tools::CvStationEnds(), store::RefuseTraceOverDataFile);
    std::ostringstream out;
    std::ostringstream err;
    const int status =
        tools::RunCvCommands(line, station, store::DataFolder(folder.path()), out, err);
    if (status == tools::kCvTrackFailed && err.str().find(kTimingLost) != std::string::npos) {
      ASSERT_LT(attempt, kAttempts)
          << "the machine could not hold the DCC timing in " << kAttempts << " attempts:\n"
          << err.str();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      continue;
    }
    ASSERT_EQ(status, tools::kCvAllConfirmed) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("la fenêtre ne conduit que les adresses 0 à 15"));
    const track::VirtualDecoder& decoder = station.virtualPort()->decoder();
    EXPECT_EQ(decoder.cv(17), 196);
    EXPECT_EQ(decoder.cv(18), 210);
    EXPECT_EQ(decoder.cv(29) & 0x20, 0x20);

    ExpectItDrivesAt1234Only(station);
    return;
  }
}

// quendra-cv behind the virtual serial adapter, the sensor on CTS, reported
// at once (0) or every 16 ms as an FTDI chip does by default.
struct SerialCase {
  const char* commands;
  int latency;  // ms between two reports of the modem lines
  std::vector<std::string> output;
  const char* answeredPacket;  // quendra-decode's reading of a packet the decoder answered
};

void PrintTo(const SerialCase& test, std::ostream* out) {
  *out << test.commands << ", reports every " << test.latency << " ms";
}

class CvOnTheVirtualSerialAdapter : public ::testing::TestWithParam<SerialCase> {};

// The UART times the cells: no run is made again for a busy machine.
TEST_P(CvOnTheVirtualSerialAdapter, TheCommandsSucceedAndTheDecoderAnswersThem) {
  TempFolder folder;
  const SerialCase& test = GetParam();
  const Outcome run =
      RunProgram(folder, QUENDRA_CV_PROGRAM,
                 "--virtual-serial --virtual-latency " + std::to_string(test.latency) +
                     " --ack cts --trace trace.vcd " + test.commands);
  ASSERT_EQ(run.status, tools::kCvAllConfirmed) << run.err;
  EXPECT_THAT(run.err, HasSubstr("l'adaptateur série virtuel : 17\u202f241 bauds, "
                                 "une cellule de 58,00 µs"));
  for (const auto& line : test.output) EXPECT_THAT(run.out, HasSubstr(line));
  const std::string decoded = Decoded(folder);
  EXPECT_TRUE(AnyLineHasBoth(decoded, test.answeredPacket, "acquitté")) << decoded;
  EXPECT_EQ(testing_support::ReadSentTrack(folder / "trace.vcd").lastLevels, "00");
}

const std::vector<std::string> kDumpLines{
    "{\"cv\":1,\"value\":3,\"meaning\":\"adresse courte, en usage\"}\n", "{\"cv\":29,\"value\":6,",
    "\"maker\":13,"};
const std::vector<std::string> kWriteReadLines{
    "CV 29 = 34 (0b00100010) écrit et confirmé\nCV 29 = 34 (0b00100010)\n"};

INSTANTIATE_TEST_SUITE_P(Reports, CvOnTheVirtualSerialAdapter,
                         ::testing::Values(SerialCase{"dump --json", 0, kDumpLines,
                                                      "mode service : vérification du CV 29 = 6"},
                                           SerialCase{"dump --json", 16, kDumpLines,
                                                      "mode service : vérification du CV 29 = 6"},
                                           SerialCase{"write 29=34 read 29", 0, kWriteReadLines,
                                                      "mode service : écriture du CV 29 = 34"},
                                           SerialCase{"write 29=34 read 29", 16, kWriteReadLines,
                                                      "mode service : écriture du CV 29 = 34"}));

class CvAddressOnTheVirtualSerialAdapter : public ::testing::TestWithParam<int> {};

// In the process, so that the adapter's decoder can be driven after the
// address is written.
TEST_P(CvAddressOnTheVirtualSerialAdapter, ALongAddressIsWhereTheDecoderThenDrives) {
  TempFolder folder;
  const std::string latency = std::to_string(GetParam());
  const std::vector<std::string_view> words{
      "--virtual-serial", "--virtual-latency", latency, "--ack", "cts", "address", "1234"};
  const auto line = tools::ParseCvCommandLine(words);
  track::Station station(line.track, tools::CvStationEnds(), store::RefuseTraceOverDataFile);
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(tools::RunCvCommands(line, station, store::DataFolder(folder.path()), out, err),
            tools::kCvAllConfirmed)
      << err.str();
  EXPECT_THAT(out.str(), HasSubstr("adresse 1234 programmée (longue) : CV 17 = 196, CV 18 = 210, "
                                   "bit 5 du CV 29 = 1"));
  ASSERT_NE(station.virtualDecoder(), nullptr);
  EXPECT_EQ(station.virtualDecoder()->cv(17), 196);
  EXPECT_EQ(station.virtualDecoder()->cv(18), 210);
  ExpectItDrivesAt1234Only(station);
}

INSTANTIATE_TEST_SUITE_P(Reports, CvAddressOnTheVirtualSerialAdapter, ::testing::Values(0, 16));

struct StopCase {
  int signal;
  std::chrono::milliseconds after;
};

void PrintTo(const StopCase& test, std::ostream* out) {
  *out << strsignal(test.signal) << " after " << test.after.count() << " ms";
}

class CvStopped : public ::testing::TestWithParam<StopCase> {};

// Starts a dump in `folder` and stops it with the signal; the status as
// waitpid gives it. -1 when the run had ended before the signal came.
int DumpStoppedBy(const TempFolder& folder, const StopCase& stop) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
    const int output = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    ::execl(QUENDRA_CV_PROGRAM, "quendra-cv", "--virtual", "--ack", "ack", "--trace", "trace.vcd",
            "dump", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::this_thread::sleep_for(stop.after);
  int status = 0;
  if (::waitpid(child, &status, WNOHANG) == child) return -1;
  ::kill(child, stop.signal);
  ::waitpid(child, &status, 0);
  return status;
}

TEST_P(CvStopped, ByAStopSignalItCutsTheTrackAndLeavesTheTraceWhole) {
  TempFolder folder;
  int status = -1;
  for (int attempt = 1; attempt <= kAttempts && status == -1; ++attempt) {
    status = DumpStoppedBy(folder, GetParam());
  }
  ASSERT_NE(status, -1) << "every run had ended before the signal:\n" << folder.Read("out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal instead of stopping";
  EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam().signal);
  const auto track = testing_support::ReadSentTrack(folder / "trace.vcd");
  EXPECT_FALSE(track.packets.empty()) << "the dump had begun to send";
  EXPECT_EQ(track.lastLevels, "00");
}

// The signal watches the machine before its first bit; the stops come after
// that, among the packets after power-on and in the first questions.
constexpr auto kFirstBit = std::chrono::duration_cast<std::chrono::milliseconds>(
    std::chrono::nanoseconds(track::kFirstWatch));

INSTANTIATE_TEST_SUITE_P(
    Signals, CvStopped,
    ::testing::Values(StopCase{SIGINT, kFirstBit + std::chrono::milliseconds(250)},
                      StopCase{SIGTERM, kFirstBit + std::chrono::milliseconds(800)},
                      StopCase{SIGUSR1, kFirstBit + std::chrono::milliseconds(500)},
                      StopCase{SIGALRM, kFirstBit + std::chrono::milliseconds(300)},
                      StopCase{SIGXCPU, kFirstBit + std::chrono::milliseconds(700)},
                      StopCase{SIGPWR, kFirstBit + std::chrono::milliseconds(400)}));

// The reader of its output stops after the first line, as `head -n 1`
// does: the next progress line meets a closed pipe, which quendra-cv says
// (where it still can) and ends on, the track cut, instead of dying of it.
TEST(CvEndToEnd, AReaderThatStopsEndsTheRunWithThreeAndTheTrackCut) {
  TempFolder folder;
  const std::string command = "cd " + folder.path().string() +
                              " && { " QUENDRA_CV_PROGRAM
                              " --virtual --ack ack --trace trace.vcd dump 2>&1; echo $? "
                              ">status.txt; } | head -n 1 >head.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_THAT(folder.Read("head.txt"), HasSubstr("quendra-cv : CV 1 lu (1 sur 12)"));
  EXPECT_EQ(folder.Read("status.txt"), std::to_string(tools::kCvTrackFailed) + "\n")
      << "killed by SIGPIPE gives 141";
  const auto track = testing_support::ReadSentTrack(folder / "trace.vcd");
  EXPECT_FALSE(track.packets.empty());
  EXPECT_EQ(track.lastLevels, "00") << "the track was left powered";
}

TEST(CvEndToEnd, AStandardOutputNobodyReadsIsSaidOnStandardError) {
  TempFolder folder;
  const std::string command = "cd " + folder.path().string() +
                              " && { " QUENDRA_CV_PROGRAM
                              " --virtual --ack ack --trace trace.vcd read 1 2>err.txt; echo $? "
                              ">status.txt; } | true";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Read("status.txt"), std::to_string(tools::kCvTrackFailed) + "\n");
  EXPECT_THAT(folder.Read("err.txt"),
              HasSubstr("quendra-cv : impossible d'écrire sur la sortie standard : le programme "
                        "qui lisait ce tube s'est arrêté."));
  EXPECT_EQ(testing_support::ReadSentTrack(folder / "trace.vcd").lastLevels, "00");
}

TEST(CvEndToEnd, AClosedStandardOutputIsAnErrorItSaysNotACrash) {
  TempFolder folder;
  const std::string command = "cd " + folder.path().string() +
                              " && { " QUENDRA_CV_PROGRAM
                              " --help >&- 2>err.txt; echo $? "
                              ">status.txt; }";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Read("status.txt"), std::to_string(tools::kCvTrackFailed) + "\n");
  EXPECT_THAT(folder.Read("err.txt"),
              HasSubstr("impossible d'écrire sur la sortie standard : descripteur de fichier "
                        "fermé."));
}

// The trace would empty the file before the first packet.
TEST(CvEndToEnd, RefusesATraceOverADataFileAndLeavesItWhole) {
  TempFolder folder;
  const std::string address = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";
  folder.Write("loco1.txt", address);
  folder.Write("freq.txt", "2300\r\n");
  for (const char* trace : {"loco1.txt", "./freq.txt", "$PWD/loco1.txt"}) {
    const Outcome refused =
        RunProgram(folder, QUENDRA_CV_PROGRAM,
                   "--virtual --ack ack --trace " + std::string(trace) + " read 1");
    EXPECT_EQ(refused.status, tools::kCvRefused) << trace;
    EXPECT_THAT(refused.err, HasSubstr("la trace ne peut pas être écrite dans")) << trace;
  }
  EXPECT_EQ(folder.Read("loco1.txt"), address);
  EXPECT_EQ(folder.Read("freq.txt"), "2300\r\n");
}

TEST(CvEndToEnd, TheProgramAnswersHelpAndVersionAndRefusesWithTwo) {
  TempFolder folder;
  const Outcome help = RunProgram(folder, QUENDRA_CV_PROGRAM, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Utilisation : quendra-cv", 0), 0u) << help.out;
  const Outcome version = RunProgram(folder, QUENDRA_CV_PROGRAM, "--version");
  EXPECT_EQ(version.out.rfind("quendra-cv " QUENDRA_PROJECT_VERSION "\n", 0), 0u) << version.out;
  const Outcome refused = RunProgram(folder, QUENDRA_CV_PROGRAM, "--virtual --ack ack write 7=1");
  EXPECT_EQ(refused.status, tools::kCvRefused);
  EXPECT_THAT(refused.err, HasSubstr("le CV 7 (version du décodeur) se lit seulement"));
}

TEST(CvEndToEnd, ATraceInAMissingFolderIsRefusedNamingTheFolder) {
  TempFolder folder;
  const auto absent = folder / "absent";
  const Outcome refused =
      RunProgram(folder, QUENDRA_CV_PROGRAM, "--virtual --ack ack --trace absent/t.vcd read 1");
  EXPECT_EQ(refused.status, tools::kCvRefused);
  EXPECT_THAT(refused.err,
              HasSubstr("quendra-cv : impossible de créer la trace « t.vcd » (dans " +
                        absent.string() + ") : dossier " + absent.string() + " introuvable.\n"));
  EXPECT_EQ(refused.out, "");
}

}  // namespace
