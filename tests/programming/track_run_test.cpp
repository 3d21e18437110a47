// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "programming/address_programming.h"
#include "tests/programming/run_on_recorders.h"
#include "tests/support/recorded_window.h"
#include "tests/support/temp_folder.h"
#include "track/port/track_port.h"
#include "track/signal/counted_track_signal.h"
#include "track/virtual/virtual_port.h"

namespace {

TEST(AddressProgrammingOnTheTrack, WritesTwoValuesABitThenTheCutAndEndsAtZero) {
  testing_support::TempFolder folder;
  folder.Write("freq.txt", "0\r\n");
  folder.Write("loco1.txt", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n");
  testing_support::RecordedWindow window;
  window.newAddressText = "5";
  auto driver = std::make_unique<track::VirtualPort>();
  const track::VirtualPort& lines = *driver;
  track::TrackPort port(std::move(driver));
  track::CountedTrackSignal signal(port);

  programming::RunAddressProgramming(window, signal, store::DataFolder(folder.path()), nullptr,
                                     track::kDecoderAnswerLimits,
                                     programming_test::WriteAddressAtOnce);

  // Function and reset packets: 46 bits and 20 zero-bits; write packets: 67
  // bits and 50 zero-bits.
  constexpr std::uint64_t kShortPackets = 500 + 100 + 200 + 200 + 200 + 100;
  constexpr std::uint64_t kWritePackets = 500;
  constexpr std::uint64_t kBits = kShortPackets * (46 + 20) + kWritePackets * (67 + 50);
  EXPECT_EQ(lines.writes(), 2 * kBits + 1'000'000 + 1);
  EXPECT_EQ(lines.last(), 0);
  EXPECT_EQ(window.messages, (std::vector<std::string>{"Programmation effectuée"}));
}

}  // namespace
