// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dcc/service_packets.h"
#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"
#include "track/virtual/virtual_cvs.h"

namespace track {

// What the locomotive on the virtual track is doing.
struct LocomotiveState {
  int address = 3;    // the one it answers to: CV 1, or the long one of CV 17 and 18
  int speedStep = 0;  // 0 (stopped) to topStep
  bool forward = true;
  std::array<bool, 29> functions{};  // F0 to F28
  // The steps of the last speed instruction: 28, or the 126 of the
  // 128-step form.
  int topStep = 28;

  bool operator==(const LocomotiveState&) const = default;
};

// A locomotive decoder on the virtual track. It lives in track/virtual/,
// beside the port it reads, and not among the operations: it is part of the
// hardware the virtual port stands in for, and the window's programming,
// quendra-cv and the tests all meet it there. It reads the lines the program
// writes with the same bit and packet rules as quendra-decode, and does what
// a decoder does with the packets: speed in 28 or 128 steps, direction and
// F0 to F28 at its address (the short one of CV 1, or the long one of CV 17
// and 18 when CV 29 says so) or broadcast, and a CV written on the main
// track after two identical packets in a row; service mode after reset
// packets, where direct-mode packets reach CV 1 to 1024 (VirtualCvs): a CV written, byte or bit,
// after two identical write packets in a row, and an answer, 6 ms of current beginning 1 ms after
// the packet (or as soon as it has the packet, if that is later), to every byte or bit verify that
// matches what it holds and to every write it takes. A write it refuses (CV 7, CV 8) goes
// unanswered. As the NMRA's S-9.2.3 says, it leaves service mode once 20 ms have passed since the
// last valid reset or service-mode packet, each counted at its end bit: a spoilt packet counts for
// nothing, and a service-mode packet that comes later is no longer one to it, until a reset puts it
// back. A power cut leaves service mode and stops the locomotive; its CVs stay.
//
// It holds every half to a decoder's own limits, both halves of the end bit
// included: a half the machine stretched past them spoils the packet here
// as it would on the rails, and the clocked signal, which judges its
// packets by the same limits, sends it again.
class VirtualDecoder final : public decode::DecodeListener {
 public:
  explicit VirtualDecoder(int address = 3, bool answers = true);
  VirtualDecoder(const VirtualDecoder&) = delete;
  VirtualDecoder& operator=(const VirtualDecoder&) = delete;

  // The lines D0 and D1 as the port took them at `time` (nanoseconds, in
  // time order).
  void OnLines(std::int64_t time, std::uint8_t lines);

  // Takes at once the good packets whose reading would otherwise settle
  // only some half-bits later: before its answer is looked at.
  void TakeFinishedPackets() { packets_.SendGoodPacketsNow(); }

  // Whether it draws its answering current at `time`, from what it has been
  // fed up to then.
  bool Answering(std::int64_t time) const;

  const LocomotiveState& state() const { return state_; }
  std::uint8_t cv(int number) const { return cvs_.Get(number); }
  // By the time of the newest lines fed: 20 ms without a valid reset or
  // service-mode packet is out of it, before the next packet shows it.
  bool inServiceMode() const { return serviceMode_ && latest_ - lastValid_ <= kServiceModeLapse; }
  int answers() const { return answersGiven_; }
  int goodPackets() const { return goodPackets_; }
  int badPackets() const { return badPackets_; }  // received, and refused

  // "loco virtuelle : adresse 5, vitesse 12 sur 28, marche avant, F1", and
  // how many service-mode packets came after it had left service mode.
  std::string Describe() const;
  // Service-mode packets that came more than kServiceModeLapse after the
  // last valid one, and that it took for packets to a locomotive.
  int lateServicePackets() const { return lateServicePackets_; }

  void OnPacket(const decode::Packet& packet) override;
  void OnPowerCut(const decode::PowerCut& cut) override;

  static constexpr std::int64_t kAnswerDelay = 1'000'000;        // ns after the packet
  static constexpr std::int64_t kAnswerLength = 6'000'000;       // ns
  static constexpr std::int64_t kServiceModeLapse = 20'000'000;  // ns

 private:
  void OnServicePacket(const decode::Packet& packet);
  void LeaveServiceMode();
  using Bytes = std::span<const std::uint8_t>;
  void OnOperationsPacket(Bytes payload);
  void OnInstruction(Bytes instruction);
  void OnWriteOnMain(Bytes instruction);
  Bytes InstructionForMe(Bytes payload) const;
  bool Matches(const dcc::ServicePacket& service) const;
  void Write(const decode::Packet& packet, int cv, std::uint8_t value);
  void Answer(const decode::Packet& packet);

  decode::BitRules rules_;
  decode::PacketDecoder packets_;
  decode::HalfBitSplitter splitter_;
  VirtualCvs cvs_;
  LocomotiveState state_;
  bool answers_;
  bool serviceMode_ = false;
  std::optional<std::array<std::uint8_t, 4>> lastService_;  // the last service-mode packet
  int repeats_ = 0;                                         // of it in a row
  // The last CV access on the main track to this decoder, and how many
  // times in a row it came.
  std::optional<std::array<std::uint8_t, 3>> lastMainAccess_;
  int mainAccessRepeats_ = 0;
  std::int64_t lastValid_ = 0;  // ns: the end of the last reset or service-mode packet
  bool lapsed_ = false;         // left service mode by the 20 ms rule
  int lateServicePackets_ = 0;
  std::optional<std::int64_t> answerFrom_;
  std::int64_t latest_ = 0;  // the time of the newest lines fed
  int answersGiven_ = 0;
  int goodPackets_ = 0;
  int badPackets_ = 0;
};

}  // namespace track
