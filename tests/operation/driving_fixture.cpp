// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/operation/driving_fixture.h"

#include <stdexcept>

#include "operation/key_state.h"
#include "operation/operation_mode.h"
#include "store/data_files.h"

namespace operation_testing {
namespace {

// A run that misses its Escape would never end; no test needs this many.
constexpr long kRunawayPackets = 200'000;

bool IsSpeedPacket(const SignalEvent& event) {
  // A speed instruction begins 0 1, a function instruction 1 0 0.
  return event.kind == SignalEvent::Kind::kPacket && event.bytes.size() == 3 &&
         event.bytes[1][0] == 0 && event.bytes[1][1] == 1;
}

bool IsFunctionPacket(const SignalEvent& event) {
  return event.kind == SignalEvent::Kind::kPacket && event.bytes.size() == 3 &&
         event.bytes[1][0] == 1 && event.bytes[1][1] == 0;
}

}  // namespace

std::string TrackBits(const dcc::BitCells& cells) {
  std::string bits;
  for (const auto cell : cells) bits += cell == 0 ? '0' : '1';
  return bits;
}

std::vector<std::string> Described(const std::vector<SignalEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& event : events) lines.push_back(testing_support::Describe(event));
  return lines;
}

DrivingTest::DrivingTest() {
  folder.Write("freq.txt", "2300\r\n");
  WriteAddress({0, 0, 0, 0, 0, 0, 1, 1});
  signal.onEvent = [this](const SignalEvent& event) {
    if (!IsSpeedPacket(event)) return;
    if (++speedPackets > kRunawayPackets) throw std::runtime_error("the run did not end");
    const auto [first, last] = script_.equal_range(speedPackets);
    for (auto step = first; step != last; ++step) step->second();
  };
}

void DrivingTest::WriteAddress(const dcc::BitCells& cells) {
  folder.Write("loco1.txt", store::AddressFileText(cells));
}

void DrivingTest::AfterSpeedPacket(long packet, std::function<void()> action) {
  script_.emplace(packet, std::move(action));
}

void DrivingTest::EscapeFrom(long packet) {
  if (packet == 0) {
    keys.Hold(operation::kKeyEscape);
    return;
  }
  AfterSpeedPacket(packet, [this] { keys.Hold(operation::kKeyEscape); });
}

void DrivingTest::Run() { operation::RunOperationMode(window, signal, keys, store::DataFolder()); }

std::vector<SignalEvent> DrivingTest::SpeedPackets() const {
  std::vector<SignalEvent> found;
  for (const auto& event : signal.events()) {
    if (IsSpeedPacket(event)) found.push_back(event);
  }
  return found;
}

std::vector<SignalEvent> DrivingTest::FunctionPackets() const {
  std::vector<SignalEvent> found;
  for (const auto& event : signal.events()) {
    if (IsFunctionPacket(event)) found.push_back(event);
  }
  return found;
}

CellRuns DrivingTest::SpeedCellRuns() const {
  CellRuns runs;
  for (const auto& packet : SpeedPackets()) {
    const std::string cells = TrackBits(packet.bytes[1]);
    if (runs.empty() || runs.back().first != cells) runs.emplace_back(cells, 0);
    ++runs.back().second;
  }
  return runs;
}

std::vector<std::string> DrivingTest::SpeedLines() const {
  std::vector<std::string> lines;
  for (const auto& call : CallsStartingWith("print vitesse")) lines.push_back(call.substr(6));
  return lines;
}

std::vector<std::string> DrivingTest::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : window.calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

}  // namespace operation_testing
