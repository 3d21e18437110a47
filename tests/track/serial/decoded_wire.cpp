// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/serial/decoded_wire.h"

#include "programming/service_mode/service_packets.h"
#include "track/decode/bit_rules.h"
#include "track/decode/half_bits.h"
#include "track/decode/packet_decoder.h"

namespace testing_support {
namespace {

using track::decode::HalfBitSplitter;

constexpr std::int64_t kPicosecondsPerNanosecond = 1000;
constexpr std::int64_t kIdleAtEnd = 20'000'000;

class Packets final : public track::decode::DecodeListener {
 public:
  void OnPacket(const track::decode::Packet& packet) override { packets.push_back(packet); }
  void OnPowerCut(const track::decode::PowerCut&) override {}
  std::vector<track::decode::Packet> packets;
};

}  // namespace

std::vector<track::decode::Packet> DecodedWire(
    const std::vector<ModelSerialDevice::Change>& tx,
    const std::vector<std::pair<std::int64_t, bool>>& power) {
  Packets out;
  track::decode::BitRules rules;
  track::decode::PacketDecoder decoder(rules, out);
  HalfBitSplitter splitter(true, {&decoder});
  bool high = true;
  bool on = false;
  std::size_t t = 0;
  std::size_t p = 0;
  std::int64_t last = 0;
  while (t < tx.size() || p < power.size()) {
    const bool powerFirst = t == tx.size() || (p < power.size() && power[p].first <= tx[t].time);
    if (powerFirst) {
      last = power[p].first;
      on = power[p++].second;
    } else {
      last = tx[t].time;
      high = tx[t++].high;
    }
    const auto levels = static_cast<std::uint8_t>((high ? HalfBitSplitter::kSignalLine : 0) |
                                                  (on ? HalfBitSplitter::kPowerLine : 0));
    splitter.OnStep({last * kPicosecondsPerNanosecond, levels});
  }
  splitter.OnEnd((last + kIdleAtEnd) * kPicosecondsPerNanosecond);
  return out.packets;
}

std::vector<dcc::BitCells> PacketOf(std::initializer_list<std::uint8_t> bytes) {
  std::vector<dcc::BitCells> cells;
  std::uint8_t check = 0;
  for (const std::uint8_t byte : bytes) {
    cells.push_back(service_mode::ByteCells(byte));
    check ^= byte;
  }
  cells.push_back(service_mode::ByteCells(check));
  return cells;
}

std::vector<std::uint8_t> BytesOf(const std::vector<dcc::BitCells>& packet) {
  std::vector<std::uint8_t> bytes;
  for (const dcc::BitCells& cells : packet) {
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit)
      byte = static_cast<std::uint8_t>(byte << 1 | (cells[bit] != 0));
    bytes.push_back(byte);
  }
  return bytes;
}

}  // namespace testing_support
