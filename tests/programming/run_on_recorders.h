// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "programming/address_file_write.h"
#include "store/data_files.h"
#include "tests/support/journal.h"
#include "tests/support/recorded_signal.h"
#include "tests/support/recorded_window.h"
#include "tests/support/temp_folder.h"

namespace programming_test {

// loco1.txt for the stored address 3 and the new address 5.
inline constexpr const char* kAddressThreeFile = "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n1\r\n";
inline constexpr const char* kAddressFiveFile = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";
inline constexpr const char* kDelayCountFile = "2300\r\n";

// What went out in a row, counted: a packet with the zero-bits after it
// ("packet 18 00000011 10000001 10000010 + gap 20"), a gap or a write alone.
struct Step {
  std::string what;
  int times = 1;
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Step& step);

std::vector<Step> Steps(const std::vector<testing_support::SignalEvent>& events);

// The bits of a packet and the gap after it as 0 and 1, bytes and framing
// parted by blanks: "111...1 0 01111100 0 ... 1 000...0".
std::string Bits(const testing_support::SignalEvent& packet,
                 const testing_support::SignalEvent& gap);

// loco1.txt written as phase 5 begins, before its first packet, on the
// thread that sends: a disk as quick as the recorder, so that every phase
// sends its count and no more, run after run.
std::unique_ptr<programming::PendingAddressWrite> WriteAddressAtOnce(
    const store::DataFolder& folder, const dcc::BitCells& cells);

// A run on recorders that share one journal, in a folder of its own, set up
// as the address entry leaves things just before a click on Programmation:
// stored address 3, q1 2300, "5" typed as the new address, the programming controls
// shown.
class RunOnRecorders {
 public:
  RunOnRecorders();

  // Runs the click of Programmation on the recorders.
  void Program();

  // Calls `act` with 1 to 8 at the first event of each phase (a packet, or
  // the first write of the power cut), and with 9 at the last write of 0.
  void AtEachPhase(std::function<void(int phase)> act);

  // Calls `act` once, at the last packet of phase 5, as soon as loco1.txt
  // holds the new address: the moment between the store, which runs beside
  // the phase's packets, and the read-back of phase 6.
  void AfterAddressStored(std::function<void()> act);

  testing_support::TempFolder folder;
  testing_support::Journal journal;
  testing_support::RecordedWindow window{&journal};
  testing_support::RecordedSignal signal{&journal};
  programming::AddressWriteStart startAddressWrite = WriteAddressAtOnce;
};

}  // namespace programming_test
