// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/server/engine_rig.h"

#include <thread>

namespace server_test {

using testing_support::SignalEvent;

namespace {

// The real time each packet takes on the recorded track.
constexpr auto kPacketTime = std::chrono::microseconds(50);

std::string ByteText(int byte) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += (byte >> bit & 1) != 0 ? '1' : '0';
  return text;
}

}  // namespace

void RecordedOutbox::ToClient(server::ClientId client, std::string_view line) { Add(client, line); }
void RecordedOutbox::ToAll(std::string_view line) { Add(kEveryone, line); }

void RecordedOutbox::Add(server::ClientId to, std::string_view line) {
  {
    const std::lock_guard lock(mutex_);
    lines_.push_back({to, std::string(line)});
  }
  added_.notify_all();
}

std::vector<RecordedOutbox::Line> RecordedOutbox::WaitForLines(std::size_t count,
                                                               std::chrono::milliseconds patience) {
  std::unique_lock lock(mutex_);
  added_.wait_for(lock, patience, [&] { return lines_.size() >= count; });
  return lines_;
}

std::vector<RecordedOutbox::Line> RecordedOutbox::lines() {
  const std::lock_guard lock(mutex_);
  return lines_;
}

EngineRig::EngineRig(bool withSensor,
                     const std::function<void(testing_support::RecordedSignal&)>& setUp) {
  if (setUp) setUp(signal_);
  before_ = signal_.onEvent;
  signal_.onEvent = [this](const SignalEvent& event) { OnEvent(event); };
  server::EngineTrack track{signal_, withSensor ? &signal_ : nullptr};
  engine_ = std::make_unique<server::Engine>(track, outbox_);
}

EngineRig::~EngineRig() { engine_.reset(); }

void EngineRig::OnEvent(const SignalEvent& event) {
  if (before_) before_(event);
  if (event.kind != SignalEvent::Kind::kPacket) return;
  {
    const std::lock_guard lock(mutex_);
    texts_.push_back(TextOf(event));
  }
  sent_.notify_all();
  std::this_thread::sleep_for(kPacketTime);
}

bool EngineRig::WaitForPackets(int count, const std::function<bool(const std::string&)>& matches) {
  std::unique_lock lock(mutex_);
  const std::size_t from = texts_.size();
  return sent_.wait_for(lock, kPatience, [&] {
    int found = 0;
    for (std::size_t i = from; i < texts_.size(); ++i) {
      if (matches(texts_[i])) ++found;
    }
    return found >= count;
  });
}

std::vector<std::string> EngineRig::PacketTexts() const {
  std::vector<std::string> texts;
  for (const auto& packet : signal_.packets()) texts.push_back(TextOf(packet));
  return texts;
}

std::string PacketText(std::vector<int> bytes) {
  int check = 0;
  for (const int byte : bytes) check ^= byte;
  bytes.push_back(check);
  std::string text;
  for (const int byte : bytes) text += (text.empty() ? "" : " ") + ByteText(byte);
  return text;
}

std::string TextOf(const SignalEvent& packet) {
  std::string text;
  for (const auto& byte : packet.bytes)
    text += (text.empty() ? "" : " ") + testing_support::CellText(byte);
  return text;
}

}  // namespace server_test
