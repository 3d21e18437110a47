// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/end_to_end_fixture.h"

#include <sys/wait.h>

namespace app_testing {

void EndToEndTest::SetUp() {
  SKIP_WITHOUT_X();
  WriteDataFiles(folder);
  server = std::make_unique<testing_support::XvfbServer>("1024x768x24");
  program = std::make_unique<RunningProgram>(*server, folder.path(), ProgramOptions());
}

::testing::AssertionResult EndToEndTest::ClosesCleanly() {
  const int status = program->Close();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "wait status " << status << ", error output: " << program->errorOutput();
}

testing_support::SentTrack EndToEndTest::ReadTrack() const {
  return testing_support::ReadSentTrack(program->trace());
}

}  // namespace app_testing
