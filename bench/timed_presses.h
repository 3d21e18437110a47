// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "operation/key_state.h"
#include "system/monotonic_clock.h"

namespace bench {

// The processor time a run took, and the time it lasted, ns.
struct Usage {
  std::int64_t thread = 0;   // the driving thread's
  std::int64_t process = 0;  // every thread of the process (not its children)
  std::int64_t wall = 0;
};

// A driver who presses the speed buttons now and then, for operation mode:
// a press of the left button, then of the right one, and so on, each at a
// moment that falls anywhere in a pass of the loop, once the loop takes a
// speed change again (32 passes after the last, where it asks for 30), and
// Escape once the run has lasted `length`. It answers by the real key
// state's rule: down, or pressed since the key was last asked.
//
// The left button is asked first in every pass, right after the speed
// packet: there it calls `onPass` and, at the first pass and at the end,
// reads the processor time, so that the time counted is the driving alone.
class TimedPresses final : public operation::KeyState {
 public:
  using OnPass = std::function<void(std::int64_t now)>;

  TimedPresses(std::int64_t length, unsigned seed, OnPass onPass)
      : length_(length), random_(seed), onPass_(std::move(onPass)) {
    presses_.reserve(kRoom);
  }

  bool Query(int key) override {
    switch (key) {
      case operation::kKeyLeftButton: OnPassStart(); return Take(operation::kKeyLeftButton);
      case operation::kKeyRightButton: return Take(operation::kKeyRightButton);
      case operation::kKeyEscape: return TimeIsUp();
      default: return false;
    }
  }

  // When each press was made, steady clock, ns.
  const std::vector<std::int64_t>& presses() const { return presses_; }
  Usage usage() const { return usage_; }
  // The driving thread's scheduling policy, read at the first pass.
  int policy() const { return policy_; }

 private:
  static constexpr std::size_t kRoom = 1 << 16;
  static constexpr long kPassesBetweenPresses = 32;
  // After those passes, ns: a few passes more at most.
  static constexpr std::int64_t kLongestWait = 50'000'000;

  void OnPassStart() {
    const std::int64_t now = clock_.Now();
    ++passes_;
    if (passes_ == 1) {
      policy_ = ::sched_getscheduler(0);
      start_ = Read(now);
      nextPressPass_ = kPassesBetweenPresses;
    }
    if (onPass_) onPass_(now);
    if (passes_ == nextPressPass_) {
      pressAt_ = now + std::uniform_int_distribution<std::int64_t>(0, kLongestWait)(random_);
      nextPressPass_ = -1;
    }
    if (pressAt_ >= 0 && now >= pressAt_ && presses_.size() < kRoom) {
      presses_.push_back(pressAt_);
      pressed_ = presses_.size() % 2 == 1 ? operation::kKeyLeftButton : operation::kKeyRightButton;
      pressAt_ = -1;
      nextPressPass_ = passes_ + kPassesBetweenPresses;
    }
  }

  bool Take(int key) {
    if (pressed_ != key) return false;
    pressed_ = 0;
    return true;
  }

  bool TimeIsUp() {
    const std::int64_t now = clock_.Now();
    if (passes_ == 0 || now - start_.wall < length_) return false;
    const Usage end = Read(now);
    usage_ = {end.thread - start_.thread, end.process - start_.process, end.wall - start_.wall};
    return true;
  }

  static Usage Read(std::int64_t now) {
    return {ProcessorTime(RUSAGE_THREAD), ProcessorTime(RUSAGE_SELF), now};
  }
  static std::int64_t ProcessorTime(int who) {
    rusage used{};
    ::getrusage(who, &used);
    const auto ns = [](const timeval& t) {
      return std::int64_t{t.tv_sec} * 1'000'000'000 + std::int64_t{t.tv_usec} * 1000;
    };
    return ns(used.ru_utime) + ns(used.ru_stime);
  }

  sys::MonotonicClock clock_;
  std::int64_t length_;
  std::mt19937 random_;
  OnPass onPass_;
  long passes_ = 0;
  long nextPressPass_ = -1;
  std::int64_t pressAt_ = -1;
  int pressed_ = 0;
  std::vector<std::int64_t> presses_;
  Usage start_;
  Usage usage_;
  int policy_ = -1;
};

}  // namespace bench
