// SPDX-License-Identifier: GPL-3.0-or-later
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "programming/address_programming.h"
#include "system/file_error.h"
#include "tests/programming/run_on_recorders.h"

namespace {

using programming_test::kAddressThreeFile;
using programming_test::kDelayCountFile;
using programming_test::Step;
using programming_test::Steps;
using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;
using testing_support::SignalEvent;

// Nothing of a refused run may reach the track, the files or the controls.
void ExpectNothingSentOrChanged(const programming_test::RunOnRecorders& run,
                                const std::string& addressFile, const std::string& delayFile) {
  for (const SignalEvent& event : run.signal.events()) {
    EXPECT_EQ(event.kind, SignalEvent::Kind::kStart) << Describe(event);
  }
  EXPECT_EQ(run.folder.Read("loco1.txt"), addressFile);
  EXPECT_EQ(run.folder.Read("freq.txt"), delayFile);
  EXPECT_TRUE(run.window.messages.empty());
  EXPECT_TRUE(run.window.programmingControlsShown);
}

struct RefusedEntry {
  const char* text;
  const char* because;  // a part of the message
};

void PrintTo(const RefusedEntry& entry, std::ostream* out) { *out << '"' << entry.text << '"'; }

class RefusesNewAddress : public programming_test::RunOnRecorders,
                          public ::testing::TestWithParam<RefusedEntry> {};

TEST_P(RefusesNewAddress, BeforeAnythingIsSentOrWritten) {
  window.newAddressText = GetParam().text;
  EXPECT_THAT([this] { Program(); }, ThrowsMessage<sys::InputError>(AllOf(
                                         HasSubstr(GetParam().because), HasSubstr("de 1 à 15"))));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"q1= 2300"}));
  ExpectNothingSentOrChanged(*this, kAddressThreeFile, kDelayCountFile);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RefusesNewAddress,
    ::testing::Values(RefusedEntry{"0", "CV 1 vaut 0 quitte le mode numérique"},
                      RefusedEntry{"0.4", "L'adresse 0 ne peut pas"},
                      RefusedEntry{"16", "L'adresse 16 ne peut pas"},
                      RefusedEntry{"15.5", "L'adresse 16 ne peut pas"},
                      RefusedEntry{"-1", "L'adresse -1 ne peut pas"},
                      RefusedEntry{"abc", "« abc » n'est pas un nombre"},
                      RefusedEntry{"5 km", "« 5 km » n'est pas un nombre"},
                      RefusedEntry{"", "Aucune nouvelle adresse"},
                      RefusedEntry{"  ", "Aucune nouvelle adresse"},
                      RefusedEntry{"40000", "« 40000 » n'est pas une adresse possible"}));

// A data file the preparation cannot use stops the run before its first bit.
struct BadFile {
  const char* name;
  const char* file;
  const char* bytes;  // nullptr: the file is missing
  const char* because;
  std::vector<std::string> lines;
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class StopsOnBadDataFile : public programming_test::RunOnRecorders,
                           public ::testing::TestWithParam<BadFile> {};

TEST_P(StopsOnBadDataFile, BeforeTheFirstBit) {
  const BadFile& bad = GetParam();
  std::filesystem::remove(folder / bad.file);
  if (bad.bytes) folder.Write(bad.file, bad.bytes);
  const std::string addressFile = folder.Read("loco1.txt");
  const std::string delayFile = folder.Read("freq.txt");
  EXPECT_THAT([this] { Program(); },
              ThrowsMessage<sys::FileError>(AllOf(HasSubstr(bad.file), HasSubstr(bad.because))));
  EXPECT_EQ(window.lines, bad.lines);
  ExpectNothingSentOrChanged(*this, addressFile, delayFile);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StopsOnBadDataFile,
    ::testing::Values(
        BadFile{"NoDelayCount", "freq.txt", nullptr, "introuvable", {}},
        BadFile{"DelayCountNotANumber", "freq.txt", "vite\r\n", "n'est pas un nombre", {}},
        BadFile{"NoAddress", "loco1.txt", nullptr, "introuvable", {"q1= 2300"}},
        BadFile{"AddressTooShort", "loco1.txt", "0\r\n0\r\n0\r\n1\r\n", "trop court", {"q1= 2300"}},
        BadFile{"AddressCellTooLarge",
                "loco1.txt",
                "0\n0\n0\n0\n0\n0\n0\n99999\n",
                "hors des limites",
                {"q1= 2300"}}),
    [](const auto& test) { return test.param.name; });

// loco1.txt failing in the middle of the script, while the track is
// powered: the power goes off at once, and the message says why the decoder
// and the file may now disagree.
struct FileFailure {
  const char* name;
  int phase;  // at whose first packet the file is spoiled; 0: once the address is stored
  std::function<void(const testing_support::TempFolder&)> spoil;
  std::string lastPacket;
  const char* because;
  std::string fileAfter;  // empty: no file
};

void PrintTo(const FileFailure& failure, std::ostream* out) { *out << failure.name; }

class StopsOnAddressFileFailure : public programming_test::RunOnRecorders,
                                  public ::testing::TestWithParam<FileFailure> {};

TEST_P(StopsOnAddressFileFailure, CutsThePowerAtOnceAndSaysTheDecoderMayDiffer) {
  const FileFailure& failure = GetParam();
  if (failure.phase == 0) {
    AfterAddressStored([&] { failure.spoil(folder); });
  } else {
    AtEachPhase([&](int phase) {
      if (phase == failure.phase) failure.spoil(folder);
    });
  }
  EXPECT_THAT([this] { Program(); },
              ThrowsMessage<sys::FileError>(AllOf(
                  HasSubstr("peut-être déjà pris la nouvelle adresse 5"), HasSubstr("loco1.txt"),
                  HasSubstr(failure.because), HasSubstr("Le circuit est coupé"))));
  const auto steps = Steps(signal.events());
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2].what, failure.lastPacket);
  EXPECT_EQ(steps.back(), (Step{"write 0 x1"}));
  EXPECT_EQ(folder.Read("loco1.txt"), failure.fileAfter) << "never half written";
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.programmingControlsShown);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, StopsOnAddressFileFailure,
    ::testing::Values(
        FileFailure{"ReadOnlyWhenStored", 4,
                    [](const auto& folder) { ::chmod((folder / "loco1.txt").c_str(), 0444); },
                    // The store runs beside phase 5, whose packets all go out.
                    "packet 18 00000000 00000000 00000000 + gap 20", "lecture seule",
                    kAddressThreeFile},
        FileFailure{"GoneWhenReadBack", 0,
                    [](const auto& folder) { std::filesystem::remove(folder / "loco1.txt"); },
                    "packet 18 00000000 00000000 00000000 + gap 20", "introuvable", ""}),
    [](const auto& test) { return test.param.name; });

}  // namespace
