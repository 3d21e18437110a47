// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace track {

// Keeping the processor for the signal's thread while it runs.
//
// An ordinary thread that spins is taken off its processor for 4 to 8 ms
// whenever the scheduler gives it to another program, which spoils every
// packet under way. A SCHED_FIFO thread is not: only the kernel's own
// threads and interrupts, and threads of a higher real-time priority, come
// before it. The kernel keeps a real-time thread from starving the rest of
// the machine by stopping it for the remainder of a period once it has run
// for its share (RealtimeThrottle); a spinning thread therefore sleeps, a
// little and often, before it reaches that share (RealtimeBreaks).
//
// Nothing here is on the timing path: a run takes its priority and its
// processor before its first bit and gives them back after its last.

// Below the kernel's threaded interrupts (50) and its watchdogs (99): the
// signal must not hold up the machine's own work, only other programs.
inline constexpr int kSignalPriority = 10;

// SCHED_FIFO for the calling thread for the life of the object, then its
// previous policy and priority back. A thread that is already real-time
// keeps what it has. Without the right (root, CAP_SYS_NICE, or an
// RLIMIT_RTPRIO above 0) the run goes on as an ordinary thread, and the
// program says once on stderr how to grant it. Never throws.
class RealtimeRun {
 public:
  RealtimeRun();
  ~RealtimeRun();
  RealtimeRun(const RealtimeRun&) = delete;
  RealtimeRun& operator=(const RealtimeRun&) = delete;

  // Whether the thread runs real-time now.
  bool granted() const { return granted_; }

 private:
  pthread_t thread_;
  int previousPolicy_ = SCHED_OTHER;
  sched_param previousParam_{};
  bool granted_ = false;
  bool changed_ = false;
};

// The kernel's real-time throttling: real-time threads may run `runtime`
// µs of every `period` µs on a processor, after which they are stopped
// until the period ends. runtime -1 means no limit.
struct RealtimeThrottle {
  std::int64_t runtime = 950'000;  // the kernel's default
  std::int64_t period = 1'000'000;

  // Whether a thread that never sleeps can be stopped.
  bool Limits() const { return runtime >= 0 && runtime < period; }
};

// sched_rt_runtime_us and sched_rt_period_us from `folder`; the kernel's
// default for a value that is not there. Throws sys::FileError, naming
// the file, for one that cannot be read or holds no number.
RealtimeThrottle ReadRealtimeThrottle(const std::filesystem::path& folder = "/proc/sys/kernel");

// How a real-time spin keeps clear of the throttle: it sleeps `sleep` at
// least once in every `every` of its run (from the start of one sleep to
// the start of the next). The sleep gives the processor to the machine for
// a third more than the throttle's share of each period, so the spin never
// reaches its runtime. No breaks (zero) for a spin that is not real-time.
struct RealtimeBreaks {
  std::chrono::nanoseconds sleep{0};
  std::chrono::nanoseconds every{0};

  bool Needed() const { return every.count() > 0; }
};

// A millisecond of sleep, often enough for `throttle`: every 15 ms for
// 950,000 of 1,000,000 µs. Without a limit, the breaks of the kernel's
// default all the same. A kernel may keep ordinary threads from starving by
// other means than this throttle (since Linux 6.12, a deadline server that
// gives them 50 ms of every second), and on a machine whose throttle set no
// limit, a real-time spin that never slept was stopped for up to 20 ms
// beside a load, where one that slept 1 ms every 15 ms kept all its stalls
// but a few under 1 ms.
RealtimeBreaks BreaksFor(const RealtimeThrottle& throttle);

// The processors of the kernel's list format ("0-3,8,10-11\n"), in
// increasing order; nothing for text that is not such a list. An empty
// text is an empty list.
std::optional<std::vector<int>> ParseProcessorList(std::string_view text);

// The processors the calling thread may run on.
std::vector<int> AllowedProcessors();

// The processor the signal would take: one the kernel keeps apart from the
// scheduler (`isolated`, boot option isolcpus) or from the tick
// (`nohz_full`), among `allowed`, the first isolated one before the others;
// none on a machine without. `cpuFolder` is /sys/devices/system/cpu; a list
// it lacks is empty. Throws sys::FileError, naming the file, for a list
// that cannot be read or parsed.
std::optional<int> QuietProcessor(
    const std::vector<int>& allowed,
    const std::filesystem::path& cpuFolder = "/sys/devices/system/cpu");

// The processor the signal's runs are held on: the first one the kernel
// keeps apart from the scheduler (`isolated`, boot option isolcpus) among
// those the calling thread may run on; none on a machine without, and the
// thread stays where the scheduler puts it. No other program is given an
// isolated processor, so there the thread has it to itself; a nohz_full
// processor alone is shared with the others, and a thread pinned to a
// processor it shares cannot move away from a busy program there.
// `cpuFolder` as for QuietProcessor, which throws as this does.
std::optional<int> SignalProcessor(
    const std::filesystem::path& cpuFolder = "/sys/devices/system/cpu");

// The calling thread on one processor for the life of the object, then its
// previous processors back. A run is not pinned but to its SignalProcessor:
// on a machine without an isolated processor, pinning the spinning thread
// to one helped neither on a quiet machine nor, real-time, beside a load,
// and an ordinary thread pinned beside a load lost 59 % of its time to the
// busy process it could no longer move away from. Without a processor, or
// when the kernel refuses it (an offline processor, one outside the
// thread's cpuset), the thread runs where it did and pinned() says so.
// Never throws.
class PinnedRun {
 public:
  explicit PinnedRun(std::optional<int> processor);
  ~PinnedRun();
  PinnedRun(const PinnedRun&) = delete;
  PinnedRun& operator=(const PinnedRun&) = delete;

  bool pinned() const { return pinned_; }

 private:
  std::vector<int> previous_;
  bool pinned_ = false;
};

}  // namespace track
