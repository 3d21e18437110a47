// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "track/port/port.h"

namespace testing_support {

// A port driver that keeps every value written, in order, for tests that
// check the exact sequence on the lines. Can be told to fail its open.
class RecordingPort final : public track::Port {
 public:
  explicit RecordingPort(std::vector<std::uint8_t>& writes) : writes_(writes) {}

  void Open() override;
  void Write(std::uint8_t value) override { writes_.push_back(value); }
  void WriteFromTrap(std::uint8_t value) noexcept override { writes_.push_back(value); }
  // The status register a test sets; an idle port's until then.
  std::uint8_t ReadStatus() override {
    writesBeforeRead.push_back(writes_.size());
    return status;
  }
  void Close() override { ++closes_; }
  std::string Name() const override { return "le port d'essai"; }

  void FailOpenWith(int error) { openError_ = error; }
  std::uint8_t status = track::kIdleStatus;
  std::vector<std::size_t> writesBeforeRead;  // at each status read
  int opens() const { return opens_; }
  int closes() const { return closes_; }

 private:
  std::vector<std::uint8_t>& writes_;
  int openError_ = 0;
  int opens_ = 0;
  int closes_ = 0;
};

}  // namespace testing_support
