// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recorded_signal.h"

#include <stdexcept>

#include "system/number_text.h"

namespace testing_support {

dcc::BitCells Cells(const std::string& bits) {
  if (bits.size() != 8) throw std::invalid_argument("eight cells expected: " + bits);
  dcc::BitCells cells{};
  for (std::size_t i = 0; i < 8; ++i) cells[i] = static_cast<std::int16_t>(bits[i] - '0');
  return cells;
}

std::string CellText(const dcc::BitCells& cells) {
  std::string text;
  for (const auto cell : cells) text += cell == 0 || cell == 1 ? char('0' + cell) : '?';
  return text;
}

SignalEvent Packet(int preamble, std::vector<dcc::BitCells> bytes) {
  return {SignalEvent::Kind::kPacket, preamble, std::move(bytes), 0, 0};
}
SignalEvent Gap(int zeroBits) { return {SignalEvent::Kind::kGap, zeroBits, {}, 0, 0}; }
SignalEvent ListenedGap(int zeroBits) {
  return {SignalEvent::Kind::kGap, zeroBits, {}, 0, 0, false, true};
}
SignalEvent Write(std::uint8_t value, int times) {
  return {SignalEvent::Kind::kWrite, times, {}, value, 0};
}

std::string Describe(const SignalEvent& event) {
  switch (event.kind) {
    case SignalEvent::Kind::kStart: return "start q1=" + sys::FormatNumber(event.q1);
    case SignalEvent::Kind::kGap:
      return (event.listened ? "listened gap " : "gap ") + std::to_string(event.count);
    case SignalEvent::Kind::kWrite:
      return "write " + std::to_string(event.value) + " x" + std::to_string(event.count);
    case SignalEvent::Kind::kPacket: break;
  }
  std::string text = "packet " + std::to_string(event.count);
  for (const auto& byte : event.bytes) text += " " + CellText(byte);
  return event.spoilt ? text + " spoilt" : text;
}

void RecordedSignal::Start(const track::Timing& timing) {
  spoilt_ = 0;
  Add({SignalEvent::Kind::kStart, 0, {}, 0, timing.q1});
}

void RecordedSignal::Bit(bool one) {
  for (int half = 0; half < 2; ++half) {
    if (heard_ != nullptr && (!one || now_ - lastReading_ >= kReadEveryInOnes) &&
        heard_->size() < heard_->capacity()) {
      heard_->push_back({now_, ackLine(now_)});
      lastReading_ = now_;
    }
    now_ += (one ? kOneBit : kZeroBit) / 2;
  }
}

bool RecordedSignal::SendPacket(int preamble, std::span<const dcc::BitCells> bytes) {
  level_ = 3;
  for (int i = 0; i < preamble; ++i) Bit(true);
  for (const auto& byte : bytes) {
    Bit(false);
    for (const auto cell : byte) Bit(cell != 0);
  }
  Bit(true);
  SignalEvent packet = Packet(preamble, {bytes.begin(), bytes.end()});
  ++packetsSent_;
  packet.spoilt = spoils && spoils(packetsSent_);
  if (packet.spoilt) ++spoilt_;
  const bool whole = !packet.spoilt;
  Add(std::move(packet));
  return whole;
}

void RecordedSignal::SendGap(int zeroBits) {
  if (zeroBits > 0) level_ = 3;
  for (int i = 0; i < zeroBits; ++i) Bit(false);
  Add(heard_ != nullptr ? ListenedGap(zeroBits) : Gap(zeroBits));
}

void RecordedSignal::WriteLines(std::uint8_t value) {
  level_ = value;
  if (!events_.empty() && events_.back().kind == SignalEvent::Kind::kWrite &&
      events_.back().value == value) {
    ++events_.back().count;
    if (journal_) journal_->entries[journalIndex_] = Describe(events_.back());
    return;
  }
  Add(Write(value));
}

void RecordedSignal::Add(SignalEvent event) {
  events_.push_back(std::move(event));
  if (journal_) {
    journalIndex_ = journal_->entries.size();
    journal_->Add(Describe(events_.back()));
  }
  if (onEvent) onEvent(events_.back());
}

std::vector<SignalEvent> RecordedSignal::packets() const {
  std::vector<SignalEvent> found;
  for (const auto& event : events_) {
    if (event.kind == SignalEvent::Kind::kPacket) found.push_back(event);
  }
  return found;
}

}  // namespace testing_support
