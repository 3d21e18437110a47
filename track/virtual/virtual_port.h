// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The virtual room (track/virtual/): a port without hardware and the
// decoder that lives on it. It is a driver of the port like the others, so
// it sits beside them in track/, and it reads the writes with the decoder's
// rules of track/decode/, the same rules quendra-decode judges traces with.

#include <cstdint>
#include <memory>
#include <string>

#include "track/port/ack_line.h"
#include "track/port/port.h"
#include "track/virtual/virtual_decoder.h"

namespace track {

// A port without hardware: each write only changes the level it keeps. With
// a trace it records exactly what a real port would have put on the lines,
// so the program can be tried, and tested, on any machine.
//
// A virtual decoder sits on its track. A write only notes the change of
// lines with its time in a buffer allocated and touched once; the decoder
// reads the buffer later, whenever the status register is read and when
// asked what the locomotive does, so decoding never falls between two edges
// and needs no thread of its own. The buffer holds about a minute of
// signal; changes that find it full are not noted but counted, and the
// decoder, which then hears a hole, throws out the packet it falls in. Its answer shows on the
// acknowledgement line `ack` of the status register as a current sensor's would; every other input
// floats high.
class VirtualPort final : public Port {
 public:
  explicit VirtualPort(AckLine ack = {}, int decoderAddress = 3, bool decoderAnswers = true,
                       std::size_t capacity = kDefaultCapacity);

  void Open() override {}
  void Write(std::uint8_t value) override {
    last_ = value;
    ++writes_;
    Note(value);
  }
  void WriteFromTrap(std::uint8_t value) noexcept override {
    last_ = value;
    ++writes_;
  }
  std::uint8_t ReadStatus() override;
  void Close() override {}
  std::string Name() const override { return "le port virtuel"; }

  std::uint8_t last() const { return last_; }
  std::uint64_t writes() const { return writes_; }
  // Changes of the lines the decoder never heard, the buffer being full.
  std::uint64_t lostChanges() const { return lost_; }

  // The decoder, up to date with every write so far.
  const VirtualDecoder& decoder();

  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;

 private:
  static constexpr std::uint8_t kLineMask = 3;
  static constexpr std::uint8_t kNothingYet = 0xff;

  // Only what a decoder can see is noted: a change of the lines while the
  // track is powered, or of the power itself. The calibration's square wave
  // on D0 alone never reaches the rails.
  void Note(std::uint8_t value) {
    const auto lines = static_cast<std::uint8_t>(value & kLineMask);
    if (lines == noted_) return;
    if (noted_ != kNothingYet && ((lines | noted_) & kTrackPowerLine) == 0) return;
    if (used_ == capacity_) [[unlikely]] {
      ++lost_;
      noted_ = lines;
      return;
    }
    changes_[used_++] = (static_cast<std::uint64_t>(Now()) << 2) | lines;
    noted_ = lines;
  }
  static std::int64_t Now();
  void FeedDecoder();

  AckLine ack_;
  VirtualDecoder decoder_;
  std::unique_ptr<std::uint64_t[]> changes_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  std::uint8_t noted_ = kNothingYet;
  std::uint8_t last_ = 0;
  std::uint64_t writes_ = 0;
  std::uint64_t lost_ = 0;
};

}  // namespace track
