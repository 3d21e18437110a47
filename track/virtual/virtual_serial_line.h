// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "track/port/ack_line.h"
#include "track/serial/serial_device.h"
#include "track/serial/serial_port.h"
#include "track/serial/uart_wire.h"
#include "track/virtual/virtual_decoder.h"

namespace track {

inline constexpr std::string_view kVirtualSerialName = "l'adaptateur série virtuel";

// The kernel's queue of a tty and a USB chip's own FIFO.
inline constexpr std::size_t kVirtualFifoBytes = 4096 + 256;
// The shortest status report interval of a USB adapter's latency timer.
inline constexpr std::int64_t kShortestStatusReport = 1'000'000;

// What the virtual serial adapter is wired to and which chip it stands for.
struct VirtualSerialSetup {
  serial::PowerLine power;  // the booster's enable; kNone: the rails always powered
  // The modem input the sensor drives, and its polarity; a pin of the
  // parallel port named here is wired to nothing, and never moves.
  AckLine ack{StatusLine::kCts};
  int decoderAddress = 3;
  bool decoderAnswers = true;
  // How often the host hears the inputs, ns: 0 at once (a UART on the
  // motherboard), or a snapshot of them at each report (a USB adapter).
  std::int64_t statusReportInterval = 0;
  // Whether the interval may be shortened, down to kShortestStatusReport,
  // as a latency timer the program may write.
  bool reportsShortenable = true;
  std::size_t fifoBytes = kVirtualFifoBytes;
  // The changes of TX the decoder has not heard yet, kept: about two
  // minutes of signal.
  std::size_t changeCapacity = std::size_t{1} << 20;
};

// A queue of fixed capacity, allocated and touched once.
template <class T>
class FixedRing {
 public:
  explicit FixedRing(std::size_t capacity) : items_(new T[capacity]()), capacity_(capacity) {}

  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == capacity_; }
  std::size_t size() const { return size_; }
  const T& operator[](std::size_t i) const { return items_[(first_ + i) % capacity_]; }
  const T& front() const { return (*this)[0]; }
  const T& back() const { return (*this)[size_ - 1]; }
  void push_back(const T& item) { items_[(first_ + size_++) % capacity_] = item; }
  void pop_front() {
    first_ = (first_ + 1) % capacity_;
    --size_;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<T[]> items_;
  std::size_t capacity_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};

// The decoder's answers, pulses of kAnswerLength, as the host hears the
// sensor's input: every change at once (interval 0), or the input's level
// at each status report, every `interval` ns from an anchor: a pulse that
// falls between two reports is not heard at all, and the changes counted
// are those between one report and the next, as an FTDI driver counts
// them.
class HeardAnswer {
 public:
  // A new answer, beginning at `start`, after those noted before it.
  void Answered(std::int64_t start);
  // Reports every `interval` ns from `anchor` on, a report at the anchor;
  // the host must have heard the reports before it first.
  void Regrid(std::int64_t interval, std::int64_t anchor);
  // The time of the last report at or before `now`: what the host knows of
  // the input is as it stood then.
  std::int64_t LastReport(std::int64_t now) const;
  // The host has heard the reports up to `time`.
  void HearUpTo(std::int64_t time);
  // The counts start again from 0, as when a device is opened.
  void RestartCounts() { changes_ = 0; }

  bool active() const { return level_; }
  std::uint32_t changes() const { return changes_; }
  std::int64_t interval() const { return interval_; }

 private:
  bool ActiveAt(std::int64_t time) const;
  void HearEdges(std::int64_t time);
  void HearReports(std::int64_t time);
  // The first report after `time`.
  std::int64_t NextReport(std::int64_t time) const;

  // Answers do not overlap; those that might still be heard are kept, in
  // time order. More than this unheard at once can only come from a report
  // interval of well over half a second.
  static constexpr std::size_t kKept = 64;
  std::array<std::int64_t, kKept> starts_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::int64_t interval_ = 0;
  std::int64_t anchor_ = 0;
  std::int64_t heardUpTo_ = 0;
  bool level_ = false;
  std::uint32_t changes_ = 0;
};

// The clock-free model behind the virtual serial adapter: every call is
// told the present time. TX is played into changes with their times when
// the bytes are handed over; the power and the break as they are set. The
// decoder hears both lazily, merged in time order, up to the present only:
// when the inputs are read, when it is asked for, and when the changes of TX
// fill their buffer, to make room. Nothing allocates after construction.
class VirtualSerialLine {
 public:
  explicit VirtualSerialLine(const VirtualSerialSetup& setup);

  // Opening asserts both outputs, pins low, as the kernel does.
  void Open(serial::UartRate rate, std::int64_t now);
  // The report interval as it was first; the pins and the bytes stay.
  void Close(std::int64_t now);
  bool open() const { return open_; }
  // Throws PortError when the adapter is not open.
  void RequireOpen() const;

  // Hands over at `now` as many of `bytes` as the FIFO has room for;
  // answers how many.
  std::size_t Take(std::span<const std::uint8_t> bytes, std::int64_t now);
  // When `count` bytes of a full FIFO (at most its capacity) will have room.
  std::int64_t RoomAt(std::size_t count) const { return bytes_[count - 1].start; }
  std::size_t fifoBytes() const { return setup_.fifoBytes; }
  std::int64_t wireEnd() const { return wire_.end(); }
  // Throws away the bytes that have not started on the wire by `now`; the
  // one being shifted out ends its frame.
  void Discard(std::int64_t now);
  void HoldTxLow(bool low, std::int64_t now);
  void SetPin(serial::ModemOutput output, bool high, std::int64_t now);
  // The same without ever hearing the decoder: nothing but the pin noted.
  void SetPinFromTrap(serial::ModemOutput output, bool high, std::int64_t now) noexcept;

  serial::ModemPins ReadPins(std::int64_t now);
  serial::ModemCounts ReadCounts(std::int64_t now);
  std::int64_t statusReportInterval() const { return heard_.interval(); }
  std::int64_t ShortenStatusReports(std::int64_t interval, std::int64_t now);

  const VirtualDecoder& decoder(std::int64_t now);
  std::size_t queued(std::int64_t now);
  bool powered() const;
  bool pinHigh(serial::ModemOutput output) const { return pins_[Index(output)]; }
  bool txHeldLow() const { return held_; }
  std::uint64_t lostChanges() const { return lost_; }

 private:
  struct Frame {
    std::int64_t start;  // ns: its start cell begins
    std::int64_t end;    // ns: its stop cell ends
  };
  static std::size_t Index(serial::ModemOutput output) { return static_cast<std::size_t>(output); }

  void DropStarted(std::int64_t now);
  void NoteTx(std::int64_t time, bool high, std::int64_t now);
  void NoteControl(std::int64_t now, bool mayHear);
  void FeedUpTo(std::int64_t time);
  void Feed(std::int64_t time);
  void NoteAnswers();
  // The decoder fed, and the host's hearing brought, up to the last report.
  void HearInputs(std::int64_t now);
  void ChangeReports(std::int64_t interval, std::int64_t now);
  bool ModemAck() const { return IsModemInput(setup_.ack.line); }
  serial::ModemInput AckInput() const;

  VirtualSerialSetup setup_;
  VirtualDecoder decoder_;
  serial::UartWire wire_{serial::UartRate{}};
  bool open_ = false;
  // Now: the pins as set, TX held low or not.
  std::array<bool, 2> pins_{};
  bool held_ = false;
  // The frames handed over that have not started yet.
  FixedRing<Frame> bytes_;
  std::int64_t lastStartedEnd_ = 0;
  // Not yet heard by the decoder: TX's changes (time << 1 | high), and
  // the rails' power and the break (time << 2 | held << 1 | powered).
  FixedRing<std::uint64_t> tx_;
  FixedRing<std::uint64_t> control_;
  std::uint64_t lastControl_ = 0;
  // What the decoder has heard.
  bool heardTx_ = true;
  bool heardHeld_ = false;
  bool heardPowered_ = false;
  std::uint8_t fedLines_;
  std::uint64_t lost_ = 0;
  int answersSeen_ = 0;
  HeardAnswer heard_;
};

}  // namespace track
