// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <vector>

#include "server/cab_table.h"
#include "server/outbox.h"
#include "server/programming_track.h"
#include "server/protocol/command_reader.h"
#include "track/ack/acknowledgement.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

namespace server {

// What the engine drives: the signal, the current sensor (null without
// one) and the pulses taken for an answer.
struct EngineTrack {
  track::Signal& signal;
  track::AckListening* listening = nullptr;
  track::AnswerLimits limits = track::kDecoderAnswerLimits;
};

// The commands carried out on the track, on the engine's thread alone:
// the power, the cabs and their refresh, the programming track, the
// writes on the main track, each answered or broadcast through the
// outbox. While the power is on, the main signal never stops: the engine
// calls SendNext again and again, and the commands run between two
// packets.
class TrackSide {
 public:
  TrackSide(const EngineTrack& track, Outbox& outbox);

  void Carry(ClientId client, const protocol::Reading& reading);
  bool powered() const { return powered_; }

  // One packet of the main signal, and the gap before it: a packet a
  // command has just changed first, else the refresh's next, else an idle
  // packet.
  void SendNext();

  // The track cut after a failure, which is said on standard error; the
  // clients are told the power is off.
  void Fail(const std::exception& error);
  // The track cut at the end.
  void Cut();

  // The zero-bits before a packet: a few, or enough that two packets to
  // the same decoder are 5 ms apart, as the NMRA's S-9.2 wants.
  static constexpr int kGapZeroBits = 4;
  static constexpr int kSameDecoderGapZeroBits = 15;
  // Write on main: the identical packets in a row a decoder needs before
  // it writes a CV.
  static constexpr int kWriteOnMainPackets = 2;

 private:
  struct Visitor;
  friend struct Visitor;

  void SetPower(bool on);
  void RunProgramming(ClientId client, const protocol::Command& command);
  void WriteOnMain(ClientId client, int cab, const PacketBytes& packet);
  // A changed packet, sent before the refresh goes on; a newer change of
  // the same packet (the same address and `kind`: the speed, or a function
  // group) takes its place, so that the packets waiting stay few.
  void SendSoon(std::span<const dcc::BitCells> bytes, int address, int kind);
  void BroadcastCab(int slot);
  // Whether the packet went out whole.
  bool Send(std::span<const dcc::BitCells> bytes, int address);

  track::Signal& signal_;
  ProgrammingTrack programming_;
  Outbox& outbox_;
  CabTable cabs_;
  bool powered_ = false;
  int lastAddress_ = 0;
  struct Soon {
    PacketBytes bytes;
    int address;
    int kind;
  };
  std::vector<Soon> soon_;
  PacketBytes idle_;
};

}  // namespace server
