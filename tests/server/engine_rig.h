// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/engine.h"
#include "tests/support/recorded_signal.h"

namespace server_test {

// The lines the engine sent, each with whom it went to (kEveryone for a
// broadcast), and a wait for one.
class RecordedOutbox final : public server::Outbox {
 public:
  static constexpr server::ClientId kEveryone = -1;
  struct Line {
    server::ClientId to;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  void ToClient(server::ClientId client, std::string_view line) override;
  void ToAll(std::string_view line) override;

  // Waits, at most `patience`, for `count` lines in all.
  std::vector<Line> WaitForLines(std::size_t count,
                                 std::chrono::milliseconds patience = std::chrono::seconds(10));
  std::vector<Line> lines();

 private:
  void Add(server::ClientId to, std::string_view line);

  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<Line> lines_;
};

// An engine on a recorded signal, which hears its line as the model
// decoder a test sets up draws current (RecordedSignal's ackLine). The
// engine's thread sends as fast as the machine goes, so each packet takes
// a little real time, keeping the recording small; a test waits for what
// it expects, then stops the engine and reads the whole recording.
class EngineRig {
 public:
  // `setUp` prepares the signal (a model decoder, say) before the engine
  // starts; the rig keeps whatever onEvent it set.
  explicit EngineRig(bool withSensor = false,
                     const std::function<void(testing_support::RecordedSignal&)>& setUp = {});
  ~EngineRig();

  void Send(std::string_view bytes, server::ClientId client = 1) { engine_->Take(client, bytes); }
  server::Engine& engine() { return *engine_; }
  RecordedOutbox& outbox() { return outbox_; }

  // Waits, at most a few seconds, until `count` packets went out since
  // the call began and whose text ("00000011 00111111 …") `matches`.
  bool WaitForPackets(int count, const std::function<bool(const std::string&)>& matches);
  // Stops the engine: the recording is then whole and still.
  void Stop() { engine_.reset(); }
  // Of a stopped engine.
  const std::vector<testing_support::SignalEvent>& events() const { return signal_.events(); }
  std::vector<std::string> PacketTexts() const;

 private:
  void OnEvent(const testing_support::SignalEvent& event);

  testing_support::RecordedSignal signal_;
  RecordedOutbox outbox_;
  std::function<void(const testing_support::SignalEvent&)> before_;
  std::mutex mutex_;
  std::condition_variable sent_;
  std::vector<std::string> texts_;
  std::unique_ptr<server::Engine> engine_;
};

// "00000011 00111111 10110011 10001111": the bytes of a packet, the error
// byte made here.
std::string PacketText(std::vector<int> bytes);
std::string TextOf(const testing_support::SignalEvent& packet);

inline constexpr auto kPatience = std::chrono::seconds(10);

}  // namespace server_test
