// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_serial_line.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "track/port/port.h"
#include "track/port/port_error.h"

namespace track {
namespace {

using serial::ModemInput;
using serial::ModemOutput;

// Power and break changes not heard yet: they come seldom, a few each
// programming.
constexpr std::size_t kControlCapacity = 4096;
constexpr std::uint64_t kNoControl = ~std::uint64_t{0};
constexpr std::uint8_t kNothingFed = 0xff;
constexpr std::uint8_t kTxLine = 1;
constexpr std::uint64_t kHeldBit = 2;
constexpr std::uint64_t kPoweredBit = 1;
constexpr serial::ModemPins kAllHigh = (1U << serial::kModemInputs) - 1;

std::int64_t TxTime(std::uint64_t entry) { return static_cast<std::int64_t>(entry >> 1); }
std::int64_t ControlTime(std::uint64_t entry) { return static_cast<std::int64_t>(entry >> 2); }

}  // namespace

VirtualSerialLine::VirtualSerialLine(const VirtualSerialSetup& setup)
    : setup_(setup),
      decoder_(setup.decoderAddress, setup.decoderAnswers),
      bytes_(std::max<std::size_t>(setup.fifoBytes, 1)),
      tx_(std::max<std::size_t>(setup.changeCapacity, 1)),
      control_(kControlCapacity),
      lastControl_(kNoControl),
      fedLines_(kNothingFed) {
  setup_.fifoBytes = std::max<std::size_t>(setup_.fifoBytes, 1);
  heard_.Regrid(setup.statusReportInterval, 0);
}

void VirtualSerialLine::Open(serial::UartRate rate, std::int64_t now) {
  HearInputs(now);
  open_ = true;
  pins_ = {false, false};
  held_ = false;
  wire_ = serial::UartWire(rate, std::max(now, wire_.end()));
  NoteControl(now, true);
  heard_.Regrid(setup_.statusReportInterval, now);
  heard_.RestartCounts();
}

void VirtualSerialLine::Close(std::int64_t now) {
  if (heard_.interval() != setup_.statusReportInterval)
    ChangeReports(setup_.statusReportInterval, now);
  open_ = false;
}

void VirtualSerialLine::RequireOpen() const {
  if (open_) return;
  throw PortError(std::string(kVirtualSerialName), EBADF,
                  "Impossible d'utiliser l'adaptateur série virtuel : il n'est pas ouvert.");
}

std::size_t VirtualSerialLine::Take(std::span<const std::uint8_t> bytes, std::int64_t now) {
  DropStarted(now);
  const std::size_t count = std::min(bytes.size(), setup_.fifoBytes - bytes_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t start = std::max(now, wire_.end());
    wire_.Play(bytes.subspan(i, 1), now,
               [&](std::int64_t time, bool high) { NoteTx(time, high, now); });
    bytes_.push_back({start, wire_.end()});
  }
  return count;
}

void VirtualSerialLine::DropStarted(std::int64_t now) {
  while (!bytes_.empty() && bytes_.front().start <= now) {
    lastStartedEnd_ = bytes_.front().end;
    bytes_.pop_front();
  }
}

void VirtualSerialLine::NoteTx(std::int64_t time, bool high, std::int64_t now) {
  // What has already been on the wire makes room.
  if (tx_.full()) FeedUpTo(now);
  if (tx_.full()) [[unlikely]] {
    ++lost_;
    return;
  }
  tx_.push_back((static_cast<std::uint64_t>(time) << 1) | (high ? 1U : 0U));
}

void VirtualSerialLine::Discard(std::int64_t now) {
  DropStarted(now);
  if (bytes_.empty()) return;
  const std::int64_t cut = bytes_.front().start;
  while (!tx_.empty() && TxTime(tx_.back()) >= cut) tx_.pop_back();
  bytes_.clear();
  wire_ = serial::UartWire(wire_.rate(), lastStartedEnd_);
}

void VirtualSerialLine::HoldTxLow(bool low, std::int64_t now) {
  held_ = low;
  NoteControl(now, true);
}

void VirtualSerialLine::SetPin(ModemOutput output, bool high, std::int64_t now) {
  pins_[Index(output)] = high;
  NoteControl(now, true);
}

void VirtualSerialLine::SetPinFromTrap(ModemOutput output, bool high, std::int64_t now) noexcept {
  pins_[Index(output)] = high;
  NoteControl(now, false);
}

bool VirtualSerialLine::powered() const {
  if (setup_.power.kind == serial::PowerLine::Kind::kNone) return true;
  const ModemOutput output =
      setup_.power.kind == serial::PowerLine::Kind::kDtr ? ModemOutput::kDtr : ModemOutput::kRts;
  return pins_[Index(output)] != setup_.power.activeLow;
}

void VirtualSerialLine::NoteControl(std::int64_t now, bool mayHear) {
  const std::uint64_t state = (held_ ? kHeldBit : 0) | (powered() ? kPoweredBit : 0);
  if (lastControl_ != kNoControl && (lastControl_ & (kHeldBit | kPoweredBit)) == state) return;
  if (control_.full() && mayHear) FeedUpTo(now);
  if (control_.full()) [[unlikely]] {
    ++lost_;
    return;
  }
  lastControl_ = (static_cast<std::uint64_t>(now) << 2) | state;
  control_.push_back(lastControl_);
}

void VirtualSerialLine::FeedUpTo(std::int64_t time) {
  for (;;) {
    const bool txDue = !tx_.empty() && TxTime(tx_.front()) <= time;
    const bool controlDue = !control_.empty() && ControlTime(control_.front()) <= time;
    if (!txDue && !controlDue) return;
    // At the same instant the power and the break come first: a cut
    // silences what TX does then.
    if (controlDue && (!txDue || ControlTime(control_.front()) <= TxTime(tx_.front()))) {
      const std::uint64_t entry = control_.front();
      control_.pop_front();
      heardHeld_ = (entry & kHeldBit) != 0;
      heardPowered_ = (entry & kPoweredBit) != 0;
      Feed(ControlTime(entry));
    } else {
      const std::uint64_t entry = tx_.front();
      tx_.pop_front();
      heardTx_ = (entry & 1) != 0;
      Feed(TxTime(entry));
    }
  }
}

// Only what the rails carry reaches the decoder: a change of TX while they
// are powered, or of the power itself.
void VirtualSerialLine::Feed(std::int64_t time) {
  const auto lines = static_cast<std::uint8_t>((heardTx_ && !heardHeld_ ? kTxLine : 0) |
                                               (heardPowered_ ? kTrackPowerLine : 0));
  if (lines == fedLines_) return;
  if (fedLines_ != kNothingFed && ((lines | fedLines_) & kTrackPowerLine) == 0) return;
  decoder_.OnLines(time, lines);
  fedLines_ = lines;
  NoteAnswers();
}

void VirtualSerialLine::NoteAnswers() {
  const int given = decoder_.answers();
  if (given == answersSeen_) return;
  answersSeen_ = given;
  heard_.Answered(*decoder_.answerStart());
}

void VirtualSerialLine::HearInputs(std::int64_t now) {
  const std::int64_t report = heard_.LastReport(now);
  FeedUpTo(report);
  decoder_.TakeFinishedPackets();
  NoteAnswers();
  heard_.HearUpTo(report);
}

ModemInput VirtualSerialLine::AckInput() const {
  switch (setup_.ack.line) {
    case StatusLine::kDsr: return ModemInput::kDsr;
    case StatusLine::kDcd: return ModemInput::kDcd;
    case StatusLine::kRi: return ModemInput::kRi;
    default: return ModemInput::kCts;
  }
}

serial::ModemPins VirtualSerialLine::ReadPins(std::int64_t now) {
  HearInputs(now);
  if (!ModemAck() || heard_.active() != setup_.ack.activeLow) return kAllHigh;
  return static_cast<serial::ModemPins>(kAllHigh & ~serial::PinBit(AckInput()));
}

serial::ModemCounts VirtualSerialLine::ReadCounts(std::int64_t now) {
  HearInputs(now);
  serial::ModemCounts counts;
  if (ModemAck()) counts.transitions[static_cast<std::size_t>(AckInput())] = heard_.changes();
  return counts;
}

std::int64_t VirtualSerialLine::ShortenStatusReports(std::int64_t interval, std::int64_t now) {
  const std::int64_t current = heard_.interval();
  if (!setup_.reportsShortenable || current == 0) return current;
  const std::int64_t wanted = std::max(interval, kShortestStatusReport);
  if (wanted < current) ChangeReports(wanted, now);
  return heard_.interval();
}

void VirtualSerialLine::ChangeReports(std::int64_t interval, std::int64_t now) {
  HearInputs(now);
  heard_.Regrid(interval, now);
}

const VirtualDecoder& VirtualSerialLine::decoder(std::int64_t now) {
  FeedUpTo(now);
  decoder_.TakeFinishedPackets();
  NoteAnswers();
  return decoder_;
}

std::size_t VirtualSerialLine::queued(std::int64_t now) {
  DropStarted(now);
  return bytes_.size();
}

}  // namespace track
