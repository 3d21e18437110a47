// SPDX-License-Identifier: GPL-3.0-or-later
// loco1.txt taking the new address beside the packets of phase 5, on a disk
// slower than the phase.
#include "programming/address_file_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "system/file_error.h"
#include "tests/programming/run_on_recorders.h"

namespace {

using programming_test::kAddressFiveFile;
using programming_test::Step;
using programming_test::Steps;
using testing_support::RecordedSignal;

const std::string kReset = "packet 18 00000000 00000000 00000000 + gap 20";
constexpr std::size_t kPhaseFive = 5;  // of the steps, after the start
constexpr int kPhaseFiveResets = 200;

// A disk that takes `takes` of the recorder's model time to write the file:
// it is written when asked for after that time, and the time the run would
// have waited for it, the line resting at DC, is kept.
class SlowDisk final : public programming::PendingAddressWrite {
 public:
  SlowDisk(const RecordedSignal& signal, const store::DataFolder& folder,
           const dcc::BitCells& cells, std::int64_t takes)
      : signal_(signal), folder_(folder), cells_(cells), writtenAt_(signal.now() + takes) {}

  bool Ended() const override { return signal_.now() >= writtenAt_; }
  void Finish() override {
    *waited_ = std::max<std::int64_t>(0, writtenAt_ - signal_.now());
    folder_.WriteAddressCells(cells_);
  }

  std::int64_t* waited_ = nullptr;

 private:
  const RecordedSignal& signal_;
  const store::DataFolder& folder_;
  dcc::BitCells cells_;
  std::int64_t writtenAt_;
};

class SlowDiskRun : public programming_test::RunOnRecorders, public ::testing::Test {
 protected:
  void OnADiskTaking(std::int64_t takes) {
    startAddressWrite = [this, takes](const store::DataFolder& data, const dcc::BitCells& cells) {
      auto disk = std::make_unique<SlowDisk>(signal, data, cells, takes);
      disk->waited_ = &waited;
      return disk;
    };
  }

  std::int64_t waited = -1;
};

TEST_F(SlowDiskRun, KeepsSendingResetPacketsUntilTheFileIsWritten) {
  constexpr std::int64_t kTenSeconds = 10'000 * track::kMillisecond;
  OnADiskTaking(kTenSeconds);
  Program();
  EXPECT_EQ(waited, 0) << "ns the line would rest at DC while the disk writes";
  const auto steps = Steps(signal.events());
  ASSERT_GT(steps.size(), kPhaseFive);
  EXPECT_EQ(steps[kPhaseFive].what, kReset);
  EXPECT_GT(steps[kPhaseFive].times, kPhaseFiveResets);
  EXPECT_EQ(steps[kPhaseFive + 1], (Step{"write 0 x1000000"}));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
  EXPECT_EQ(window.messages, std::vector<std::string>{"Programmation effectuée"});
}

TEST_F(SlowDiskRun, AQuickDiskLeavesThePhaseAtItsCount) {
  OnADiskTaking(0);
  Program();
  EXPECT_EQ(waited, 0);
  const auto steps = Steps(signal.events());
  ASSERT_GT(steps.size(), kPhaseFive);
  EXPECT_EQ(steps[kPhaseFive], (Step{kReset, kPhaseFiveResets}));
}

// The program's own writer, on recorders far quicker than a disk: phase 5
// goes past its count until the thread has written the file.
TEST_F(SlowDiskRun, TheProgramsWriterIsWaitedForWithPackets) {
  startAddressWrite = programming::StartAddressFileWrite;
  Program();
  const auto steps = Steps(signal.events());
  ASSERT_GT(steps.size(), kPhaseFive);
  EXPECT_EQ(steps[kPhaseFive].what, kReset);
  EXPECT_GE(steps[kPhaseFive].times, kPhaseFiveResets);
  EXPECT_EQ(steps[kPhaseFive + 1], (Step{"write 0 x1000000"}));
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
}

TEST(AddressFileWrite, EndsByItselfAndThenHoldsItsResult) {
  testing_support::TempFolder folder;
  const store::DataFolder data(folder.path());
  const store::DataFolder missing(folder / "missing");
  const dcc::BitCells five{0, 0, 0, 0, 0, 1, 0, 1};
  programming::AddressFileWrite written(data, five);
  programming::AddressFileWrite refused(missing, five);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(written.Ended() && refused.Ended()) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(written.Ended());
  ASSERT_TRUE(refused.Ended());
  EXPECT_EQ(folder.Read("loco1.txt"), kAddressFiveFile);
  EXPECT_NO_THROW(written.Finish());
  EXPECT_THROW(refused.Finish(), sys::FileError);
}

}  // namespace
