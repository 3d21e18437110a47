// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/track_side.h"

#include <algorithm>
#include <bit>
#include <iostream>
#include <variant>

#include "dcc/preambles.h"
#include "quendra_version.h"
#include "server/protocol/replies.h"
#include "system/after_colon.h"
#include "system/program_name.h"
#include "track/port/port.h"
#include "track/signal/good_packets.h"

namespace server {
namespace {

namespace p = protocol;

// The kinds of packet SendSoon tells apart beside the function groups.
constexpr int kSpeedKind = -1;
constexpr int kStopAllKind = -2;
constexpr int kBroadcast = 0;

// The station has no window: what went wrong is said on standard error,
// where its user started it, signed as the track signs its own lines.
void Say(const std::exception& error) {
  std::cerr << sys::ProgramName() << " : " << sys::AfterColon(error.what()) << '\n';
}

SpeedMode ModeOf(int steps) { return steps == 28 ? SpeedMode::k28 : SpeedMode::k128; }

}  // namespace

// Each command on the track side.
struct TrackSide::Visitor {
  TrackSide& side;
  ClientId client;

  void Refuse() const { side.outbox_.ToClient(client, p::kRefused); }

  void operator()(const p::Status&) const {
    side.outbox_.ToClient(client, p::PowerReply(side.powered_));
    side.outbox_.ToClient(client, p::IdentityReply(quendra::kVersion));
  }
  void operator()(const p::CabCount&) const {
    side.outbox_.ToClient(client, p::CabCountReply(CabTable::kMostCabs));
  }
  void operator()(const p::Power& power) const {
    side.SetPower(power.on);
    side.outbox_.ToAll(p::PowerReply(power.on, power.target));
  }
  void operator()(const p::Throttle& throttle) const {
    const auto slot = side.cabs_.Take(throttle.cab);
    if (!slot) return Refuse();
    side.SendSoon(side.cabs_.SetSpeed(*slot, throttle.speed, throttle.forward), throttle.cab,
                  kSpeedKind);
    side.BroadcastCab(*slot);
  }
  void operator()(const p::AskCab& ask) const {
    const auto slot = side.cabs_.Take(ask.cab);
    if (!slot) return Refuse();
    const Cab& cab = side.cabs_.at(*slot);
    side.outbox_.ToClient(client, p::CabReply(cab.address, *slot,
                                              p::SpeedByte(cab.speed, cab.forward), cab.functions));
  }
  void operator()(const p::ForgetCab& forget) const {
    if (forget.cab) return side.cabs_.Forget(*forget.cab);
    side.cabs_.ForgetAll();
  }
  void operator()(const p::StopAll&) const {
    side.cabs_.StopAll();
    side.SendSoon(BroadcastStopPacket(), kBroadcast, kStopAllKind);
    for (const int slot : side.cabs_.Slots()) side.BroadcastCab(slot);
  }
  void operator()(const p::SetFunction& set) const {
    const FunctionMap bit = 1u << set.function;
    Functions(set.cab, bit, set.on ? bit : 0);
  }
  void operator()(const p::FunctionGroup& group) const {
    const GroupSetting setting = GroupFromInstruction(group.instruction, group.data.value_or(0));
    Functions(group.cab, setting.mask, setting.values);
  }
  void Functions(int address, FunctionMap mask, FunctionMap values) const {
    const auto slot = side.cabs_.Take(address);
    if (!slot || mask == 0) return Refuse();
    const auto packet = side.cabs_.SetFunctions(*slot, mask, values);
    side.SendSoon(packet, address, GroupOf(std::countr_zero(mask)));
    side.BroadcastCab(*slot);
  }
  void operator()(const p::SpeedSteps& steps) const {
    side.cabs_.SetSpeedMode(ModeOf(steps.steps));
  }
  void operator()(const p::WriteOnMain& write) const {
    side.WriteOnMain(client, write.cab,
                     CvWritePacket(write.cab, write.cv, static_cast<std::uint8_t>(write.value)));
  }
  void operator()(const p::WriteBitOnMain& write) const {
    side.WriteOnMain(client, write.cab,
                     CvBitWritePacket(write.cab, write.cv, write.bit, write.value));
  }
  template <typename Programming>
  void operator()(const Programming& command) const {
    side.RunProgramming(client, command);
  }
};

TrackSide::TrackSide(const EngineTrack& track, Outbox& outbox)
    : signal_(track.signal),
      programming_(track.signal, track.listening, track.limits),
      outbox_(outbox),
      idle_(IdlePacket()) {}

void TrackSide::Carry(ClientId client, const p::Reading& reading) {
  if (!reading) return outbox_.ToClient(client, p::kRefused);
  std::visit(Visitor{*this, client}, *reading);
}

void TrackSide::SetPower(bool on) {
  if (on == powered_) return;
  if (on) {
    signal_.Start({});
    lastAddress_ = 0;
  } else {
    signal_.WriteLines(track::kPowerOff);
    signal_.Finish();
  }
  powered_ = on;
}

void TrackSide::RunProgramming(ClientId client, const p::Command& command) {
  const bool wasPowered = powered_;
  SetPower(false);
  std::string reply;
  try {
    reply = programming_.Run(command);
  } catch (const std::exception& error) {
    Say(error);
    reply = ProgrammingTrack::Failed(command);
  }
  outbox_.ToClient(client, reply);
  SetPower(wasPowered);
}

// Nothing is sent on a track without power: the write would power it.
void TrackSide::WriteOnMain(ClientId client, int cab, const PacketBytes& packet) {
  if (!powered_) return outbox_.ToClient(client, p::kRefused);
  std::int64_t resent = 0;
  track::SendGoodPackets(signal_, "l'écriture d'un CV sur la voie principale", kWriteOnMainPackets,
                         resent, [&] { return Send(packet, cab); });
}

void TrackSide::SendSoon(std::span<const dcc::BitCells> bytes, int address, int kind) {
  const auto same = std::find_if(soon_.begin(), soon_.end(), [&](const Soon& waiting) {
    return waiting.address == address && waiting.kind == kind;
  });
  if (same != soon_.end()) {
    same->bytes.assign(bytes.begin(), bytes.end());
    return;
  }
  soon_.push_back({PacketBytes(bytes.begin(), bytes.end()), address, kind});
}

void TrackSide::BroadcastCab(int slot) {
  const Cab& cab = cabs_.at(slot);
  outbox_.ToAll(
      p::CabReply(cab.address, slot, p::SpeedByte(cab.speed, cab.forward), cab.functions));
}

bool TrackSide::Send(std::span<const dcc::BitCells> bytes, int address) {
  const bool sameDecoder = address != kBroadcast && address == lastAddress_;
  signal_.SendGap(sameDecoder ? kSameDecoderGapZeroBits : kGapZeroBits);
  lastAddress_ = address;
  return signal_.SendPacket(dcc::kPreambleBits, bytes);
}

void TrackSide::SendNext() {
  if (!soon_.empty()) {
    const Soon next = std::move(soon_.front());
    soon_.erase(soon_.begin());
    Send(next.bytes, next.address);
    return;
  }
  if (const auto next = cabs_.Next()) {
    Send(next->bytes, next->address);
    return;
  }
  Send(idle_, kBroadcast);
}

void TrackSide::Fail(const std::exception& error) {
  Say(error);
  try {
    Cut();
  } catch (const std::exception& cutting) {
    Say(cutting);
  }
  outbox_.ToAll(p::PowerReply(false));
}

void TrackSide::Cut() {
  powered_ = false;
  soon_.clear();
  signal_.WriteLines(track::kPowerOff);
  signal_.Finish();
}

}  // namespace server
