// SPDX-License-Identifier: GPL-3.0-or-later
// What a user without privileges meets when the signal's thread asks for
// real-time priority and when a stall profile goes to a folder the user may
// not write. Run without privileges (see tests/support/unprivileged.h).

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "system/file_error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"
#include "track/machine/realtime.h"
#include "track/machine/stall_profile.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Property;
using testing::Throws;

// What the program writes on stderr meanwhile.
class StderrCapture {
 public:
  explicit StderrCapture(const std::filesystem::path& file)
      : file_(file), saved_(::dup(STDERR_FILENO)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { Release(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Release() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
    std::ifstream in(file_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path file_;
  int saved_;
};

class WithoutRealtimeRight : public testing_support::Unprivileged {
 protected:
  void SetUp() override {
    Unprivileged::SetUp();
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0)
      GTEST_SKIP() << "RLIMIT_RTPRIO is " << limit.rlim_cur << ": this user may run real-time";
  }
};

TEST_F(WithoutRealtimeRight, RunsAsBeforeAndSaysOnceHowToGrantIt) {
  testing_support::TempFolder folder;
  StderrCapture capture(folder / "stderr");
  for (int run = 0; run < 2; ++run) {
    const track::RealtimeRun guard;
    EXPECT_FALSE(guard.granted());
    int policy = -1;
    sched_param param{};
    ::pthread_getschedparam(::pthread_self(), &policy, &param);
    EXPECT_EQ(policy, SCHED_OTHER);
  }
  const std::string said = capture.Release();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("unprivileged_tests : ", 0), 0u) << "signed by the program that runs";
  EXPECT_THAT(said, AllOf(HasSubstr("sans priorité temps réel (opération non permise)"),
                          HasSubstr("rtprio"), HasSubstr("cap_sys_nice"),
                          HasSubstr("« Priorité temps réel » dans le README")));
}

class ReadOnlyProfileFolder : public testing_support::Unprivileged {};

TEST_F(ReadOnlyProfileFolder, LeavesNothingAndSaysWhy) {
  testing_support::TempFolder folder;
  ::chmod(folder.path().c_str(), 0555);
  const auto file = folder / "quiet.csv";
  EXPECT_THAT(
      [&] {
        track::WriteStallProfile(file, {{{10, 5'000}}, 1'000'000'000});
      },
      Throws<sys::FileError>(
          AllOf(Property("file", &sys::FileError::file, file.string()),
                Property("what", &sys::FileError::what,
                         AllOf(HasSubstr("Impossible d'écrire le fichier « quiet.csv »"),
                               HasSubstr("accès refusé"))))));
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
