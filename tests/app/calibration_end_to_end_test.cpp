#include <gtest/gtest.h>
#include <sys/wait.h>

#include <thread>

#include "store/number_text.h"
#include "tests/app/end_to_end.h"
#include "tests/app/running_program.h"

namespace app_testing {
namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;

// A whole calibration at real speed: a minute or more.
TEST(CalibrationEndToEnd, FindsAndStoresACountThenTheRateTestRunsFiftyThousandCycles) {
  SKIP_WITHOUT_X();
  TempFolder folder;
  testing_support::XvfbServer server("1024x768x24");
  RunningProgram program(server, folder.path());

  program.Click("Command3");
  program.Click("Command5");
  ASSERT_TRUE(program.WaitForMessageBox(600s)) << "no message at the end of the search";
  const std::string stored = folder.Read("freq.txt");
  ASSERT_TRUE(stored.ends_with("\r\n")) << stored;
  EXPECT_TRUE(store::ParseDecimal(stored.substr(0, stored.size() - 2))) << stored;
  program.CloseMessageBox();
  std::this_thread::sleep_for(500ms);  // the trace is written out once the click is over
  const int afterSearch = SquareWaveCycles(folder.Read("trace.vcd"));
  EXPECT_EQ(afterSearch % 40000, 0) << "whole measurements of 40000 cycles";

  program.Click("Command4");
  int afterTest = afterSearch;
  for (auto waited = 0s; waited < 120s && afterTest == afterSearch; waited += 1s) {
    std::this_thread::sleep_for(1s);
    afterTest = SquareWaveCycles(folder.Read("trace.vcd"));
  }
  EXPECT_EQ(afterTest - afterSearch, 50000);
  EXPECT_EQ(folder.Read("freq.txt"), stored) << "the rate test writes no file";
  const int status = program.Close();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.errorOutput();
}

}  // namespace
}  // namespace app_testing
