// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station server's engine (server/): the commands of the clients
// carried out on the one track, the main signal refreshing every cab
// driven on a thread of its own, the programming track on the same output.
// It knows the clients only by their number and the outbox their replies
// go to: the sockets are the server's.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "server/outbox.h"
#include "server/protocol/command_reader.h"
#include "server/track_side.h"

namespace server {

// The track side of the station: drives the track on a thread of its own
// from construction to destruction; takes what the clients send, as it
// comes (part of a command, several at once), answers through the outbox.
// Its destructor stops the thread and cuts the track.
class Engine {
 public:
  // On the station's signal and listening, or the tests' recorded signal.
  Engine(const EngineTrack& track, Outbox& outbox);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Thread-safe, never blocks long: the bytes are read into commands here,
  // and the commands wait for the engine's thread.
  void Take(ClientId client, std::string_view bytes);
  // The client left: its partial command dropped.
  void Forget(ClientId client);

  // The most commands that may wait; beyond, a command is refused at once.
  static constexpr std::size_t kMostWaiting = 4096;

 private:
  struct Waiting {
    ClientId client;
    protocol::Reading reading;
  };

  void Run();
  // Waits, while the track is off, for something to do; false once the
  // engine stops.
  bool TakeWaiting(std::vector<Waiting>& taken);

  Outbox& outbox_;
  TrackSide side_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<ClientId, protocol::CommandReader> readers_;
  std::vector<protocol::Reading> read_;
  std::deque<Waiting> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace server
