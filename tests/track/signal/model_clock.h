// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "track/port/port.h"

namespace testing_support {

// Time for the clock-timed signal without waiting: it moves on by a few ns
// at each reading and each port write, and by the length of an
// interruption when it passes the interruption's start, as a machine that
// takes the processor away would.
class ModelTime {
 public:
  struct Interruption {
    std::int64_t start;
    std::int64_t length;
  };

  std::int64_t Read() {
    Advance(kReadCost);
    return now_;
  }
  void Advance(std::int64_t by) {
    std::int64_t target = now_ + by;
    while (next_ < interruptions_.size() && interruptions_[next_].start <= target) {
      if (interruptions_[next_].start >= now_) target += interruptions_[next_].length;
      ++next_;
    }
    now_ = target;
  }
  // In time order, all after the present.
  void Interrupt(std::int64_t start, std::int64_t length) {
    interruptions_.push_back({start, length});
  }
  void InterruptEvery(std::int64_t period, std::int64_t phase, std::int64_t length,
                      std::int64_t until) {
    for (std::int64_t t = phase; t < until; t += period) Interrupt(t, length);
  }
  std::int64_t now() const { return now_; }

  // A sleep from now until `until`, kept.
  void Sleep(std::int64_t until) {
    sleeps.push_back({now_, until});
    if (until > now_) Advance(until - now_);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> sleeps;

  static constexpr std::int64_t kReadCost = 40;
  static constexpr std::int64_t kWriteCost = 100;

 private:
  std::int64_t now_ = 1'000'000'000;
  std::vector<Interruption> interruptions_;
  std::size_t next_ = 0;
};

struct ModelClock {
  ModelTime* time = nullptr;
  std::int64_t Now() const { return time->Read(); }
  void Pause() const {}
  void SleepUntil(std::int64_t until) const { time->Sleep(until); }
};

// A port whose writes take model time and are kept with the time the line
// changed.
class ModelPort final : public track::Port {
 public:
  using Writes = std::vector<std::pair<std::int64_t, std::uint8_t>>;
  ModelPort(ModelTime& time, Writes& writes) : time_(time), writes_(writes) {}

  void Open() override {}
  void Write(std::uint8_t value) override {
    time_.Advance(ModelTime::kWriteCost);
    writes_.emplace_back(time_.now(), value);
  }
  void WriteFromTrap(std::uint8_t value) noexcept override { Write(value); }
  // A read takes the time of one through ppdev.
  std::uint8_t ReadStatus() override {
    time_.Advance(kStatusReadCost);
    return status ? status(time_.now()) : track::kIdleStatus;
  }
  void Close() override {}
  std::string Name() const override { return "le port modèle"; }

  // The status register at a model time; idle unless a test says otherwise.
  std::function<std::uint8_t(std::int64_t)> status;
  static constexpr std::int64_t kStatusReadCost = 1'500;

 private:
  ModelTime& time_;
  Writes& writes_;
};

}  // namespace testing_support
