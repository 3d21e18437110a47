// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"
#include "track/serial/uart_wire.h"

namespace testing_support {

// Bytes as TX carries them at 17,241 baud, read two ways: by the program's
// own decoder (HalfBitSplitter into PacketDecoder, with a decoder's
// limits), and half by half in cells, to tell whether every one half is
// exactly one cell and every zero half 2 to 7.
// The bits a stream carries for `bits`: a run of one-bits at its opening
// that is a multiple of five long, before a zero-bit, takes one more
// (HalfBitEncoder).
std::vector<bool> AsAStreamOpens(std::vector<bool> bits);

class WireReading final : public track::decode::DecodeListener {
 public:
  // One high cell of powered line before the first byte: the first bit's
  // high half.
  WireReading();

  // Bytes handed over as soon as the line has sent those before them.
  void Play(std::span<const std::uint8_t> bytes);
  // Bytes handed over `idle` ns after the line has sent those before them:
  // the high half under way stretches by as much.
  void PlayAfterIdle(std::span<const std::uint8_t> bytes, std::int64_t idle);
  // The line idles a while, then the reading ends.
  void End();

  // The bits the halves make, read strictly: a one-bit is a high and a low
  // half of one cell each, a zero-bit two halves of 2 to 7 cells, its high
  // half longer only where the line idled. The stream's first high half is
  // the idle line and is not judged. Fills `fault` with the first
  // half that is neither, and stops there.
  std::vector<bool> Bits(std::string* fault) const;

  const std::vector<track::decode::Packet>& packets() const { return packets_; }
  // When the last byte played has left TX, ns.
  std::int64_t end() const { return wire_.end(); }
  // When the line last rose: the end of the last low half, ns.
  std::int64_t lastRise() const { return lastRise_; }
  track::serial::UartRate rate() const { return wire_.rate(); }

  void OnPacket(const track::decode::Packet& packet) override { packets_.push_back(packet); }
  void OnPowerCut(const track::decode::PowerCut&) override {}

 private:
  struct Half {
    std::int64_t cells = 0;
    bool high = false;
    bool stretched = false;
  };
  void OnChange(std::int64_t time, bool high);

  track::serial::UartWire wire_;
  track::decode::BitRules rules_;
  track::decode::PacketDecoder decoder_;
  track::decode::HalfBitSplitter splitter_;
  std::vector<Half> halves_;
  std::vector<track::decode::Packet> packets_;
  std::int64_t lastChange_ = 0;
  std::int64_t lastRise_ = 0;
  bool idledInHalf_ = false;
};

}  // namespace testing_support
