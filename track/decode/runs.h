// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "track/decode/packet.h"
#include "track/decode/packet_decoder.h"

namespace track::decode {

// Identical packets in a row, shown once: the same bytes, received the same
// way (good, or bad for the same reason).
struct PacketRun {
  Packet first;
  int count = 1;
  Picoseconds lastStart = 0;  // start of the last packet of the run
  std::string meaning;
  std::string reason;  // empty for good packets
  int acks = 0;        // pulses of the acknowledgement line that ended during the run
  Picoseconds longestAck = 0;
  // Packets of the run after fewer ones than a command station must send
  // (ShortForAStation), and the fewest.
  int shortPreambles = 0;
  int shortestPreamble = 0;
};

using TrackEvent = std::variant<PacketRun, PowerCut>;

class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void OnRun(const PacketRun& run) = 0;
  virtual void OnPowerCut(const PowerCut& cut) = 0;
};

// Groups the packets into runs; a power cut ends a run. Holds one run. A
// packet that only some decoders take is received another way than one
// they all take.
class RunGrouper final : public DecodeListener {
 public:
  explicit RunGrouper(RunListener& out) : out_(out) {}

  void OnPacket(const Packet& packet) override;
  void OnPowerCut(const PowerCut& cut) override;
  // Counts the pulse to the run in progress, the packets it answered.
  void OnAck(const AckPulse& pulse) override;
  // Sends the run in progress; call once the trace is read.
  void Finish();

  std::uint64_t packets() const { return packets_; }
  std::uint64_t badPackets() const { return badPackets_; }
  // Good packets after fewer ones than a command station must send, and the
  // fewest ones before any of them.
  std::uint64_t shortPreambles() const { return shortPreambles_; }
  int shortestPreamble() const { return shortestPreamble_; }

 private:
  RunListener& out_;
  std::optional<PacketRun> run_;
  std::uint64_t packets_ = 0;
  std::uint64_t badPackets_ = 0;
  std::uint64_t shortPreambles_ = 0;
  int shortestPreamble_ = 0;
};

}  // namespace track::decode
