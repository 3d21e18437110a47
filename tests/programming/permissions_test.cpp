// SPDX-License-Identifier: GPL-3.0-or-later
// The address programming where the system says no: in a folder the user
// may not write, the script stops where it stores the new address, with the
// track cut at once, and leaves loco1.txt as it was; with a freq.txt the
// user may not read, it stops before its first bit. Run without privileges
// (see tests/support/unprivileged.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "system/file_error.h"
#include "tests/programming/run_on_recorders.h"
#include "tests/support/unprivileged.h"

namespace {

using programming_test::kAddressThreeFile;
using programming_test::Step;
using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

class ProgrammingInReadOnlyFolder : public testing_support::Unprivileged,
                                    public programming_test::RunOnRecorders {
 protected:
  void SetUp() override {
    Unprivileged::SetUp();
    ::chmod(folder.path().c_str(), 0555);
  }
  // Writable again, or the folder could not be removed.
  void TearDown() override { ::chmod(folder.path().c_str(), 0700); }
};

TEST_F(ProgrammingInReadOnlyFolder, CutsTheTrackWhereItStoresTheAddressAndLeavesTheFile) {
  EXPECT_THAT([this] { Program(); }, ThrowsMessage<sys::FileError>(AllOf(
                                         HasSubstr("loco1.txt"), HasSubstr("accès refusé"),
                                         HasSubstr("peut-être déjà pris la nouvelle adresse 5"),
                                         HasSubstr("Le circuit est coupé"))));
  const auto steps = programming_test::Steps(signal.events());
  ASSERT_GE(steps.size(), 2u);
  EXPECT_EQ(steps[steps.size() - 2].what, "packet 18 00000000 00000000 00000000 + gap 20");
  EXPECT_EQ(steps.back(), (Step{"write 0 x1"}));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThreeFile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2)
      << "no temporary file";
  EXPECT_TRUE(window.messages.empty());
}

class ProgrammingWithUnreadableDelayCount : public testing_support::Unprivileged,
                                            public programming_test::RunOnRecorders {};

TEST_F(ProgrammingWithUnreadableDelayCount, StopsBeforeTheFirstBitNamingTheFile) {
  ::chmod((folder / "freq.txt").c_str(), 0200);
  EXPECT_THAT([this] { Program(); }, ThrowsMessage<sys::FileError>(AllOf(
                                         HasSubstr("Impossible de lire le fichier « freq.txt »"),
                                         HasSubstr("accès refusé"))));
  for (const auto& event : signal.events()) {
    EXPECT_EQ(event.kind, testing_support::SignalEvent::Kind::kStart) << Describe(event);
  }
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressThreeFile);
  EXPECT_TRUE(window.programmingControlsShown)
      << "the window is as it was, ready for another click";
}

}  // namespace
