#pragma once

#include "track/ack_line.h"
#include "track/port.h"

namespace track {

// A port without hardware: each write only changes the level it keeps. With
// a trace it records exactly what a real port would have put on the lines,
// so the program can be tried, and tested, on any machine.
//
// Its status register shows the acknowledgement line `ack` as a current
// sensor would, at rest (no current) unless a decoder on the virtual track
// answers; every other input floats high.
class VirtualPort final : public Port {
 public:
  explicit VirtualPort(AckLine ack = {}) : ack_(ack) {}

  void Open() override {}
  void Write(std::uint8_t value) override {
    last_ = value;
    ++writes_;
  }
  void WriteFromSignal(std::uint8_t value) noexcept override { Write(value); }
  std::uint8_t ReadStatus() override { return ack_.Register(false); }
  void Close() override {}
  std::string Name() const override { return "le port virtuel"; }

  std::uint8_t last() const { return last_; }
  std::uint64_t writes() const { return writes_; }

 private:
  AckLine ack_;
  std::uint8_t last_ = 0;
  std::uint64_t writes_ = 0;
};

}  // namespace track
