// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "dcc/service_packets.h"
#include "tests/support/recorded_signal.h"

namespace service_mode_test {

// A decoder on the recorded track as far as service mode goes: it holds CV
// 1 to 1024 (all 0 but those a test sets), draws current for 6 ms (or
// `pulseLength`), 1 ms
// after the end of each direct-mode verify packet (long preamble) that
// matches what it holds, and takes a byte or bit write on the second
// identical write packet in a row, answering it too. A packet the recorder
// reports spoilt does not reach it.
struct ModelDecoder {
  explicit ModelDecoder(testing_support::RecordedSignal& signal);

  std::uint8_t& cv(int number) { return cvs[static_cast<std::size_t>(number)]; }

  std::array<std::uint8_t, 1025> cvs{};
  bool answers = true;
  bool takesWrites = true;
  // Every service-mode command packet answered, as a sensor that takes
  // the packets' own current for an answer would.
  bool answersEverything = false;
  int deafTo = 0;                        // matching verifies it misses first
  int lacking = 0;                       // a CV it does not have, and so never answers for
  std::int64_t pulseLength = 6'000'000;  // ns
  std::optional<std::int64_t> pulseFrom;

 private:
  void OnPacket(const testing_support::SignalEvent& packet);
  bool Matches(const dcc::ServicePacket& service) const;
  bool Write(const dcc::ServicePacket& service);

  testing_support::RecordedSignal& signal_;
  std::optional<testing_support::SignalEvent> last_;
  int repeats_ = 0;  // of the last packet, in a row
};

// A recorded packet read as a decoder reads a service-mode packet; of kind
// kNone when it has not the four bytes of the direct-mode form.
dcc::ServicePacket ServicePacketOf(const testing_support::SignalEvent& packet);

}  // namespace service_mode_test
