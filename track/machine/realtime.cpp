// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/realtime.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "system/errno_text.h"
#include "system/file_error.h"
#include "system/kernel_file.h"
#include "system/number_text.h"
#include "system/program_name.h"

namespace track {
namespace {

// The most processors a kernel may count (NR_CPUS at its largest).
constexpr int kMostProcessors = 8192;

// How much more than the throttle's share the breaks give back.
constexpr std::int64_t kBreakMarginNumerator = 4;
constexpr std::int64_t kBreakMarginDenominator = 3;
constexpr std::chrono::nanoseconds kBreakSleep = std::chrono::milliseconds(1);

void SayNotRealtime(int error) {
  static std::atomic<bool> said{false};
  if (said.exchange(true)) return;
  std::fprintf(stderr,
               "%s : le signal tourne sans priorité temps réel (%s) ; un autre programme peut "
               "lui prendre le processeur pendant quelques millisecondes. Pour l'accorder : une "
               "limite rtprio pour le groupe lp, ou setcap cap_sys_nice+ep sur le programme, voir "
               "« Priorité temps réel » dans le README.\n",
               sys::ProgramName(), sys::DescribeErrno(error).c_str());
}

bool Realtime(int policy) {
  const int plain = policy & ~SCHED_RESET_ON_FORK;
  return plain == SCHED_FIFO || plain == SCHED_RR;
}

// The priority an RLIMIT_RTPRIO below kSignalPriority still grants an
// ordinary user; 0 for any other limit.
int LowerPriorityAllowed() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0) return 0;
  return limit.rlim_cur < static_cast<rlim_t>(kSignalPriority) ? static_cast<int>(limit.rlim_cur)
                                                               : 0;
}

[[noreturn]] void ThrowUnexpected(const std::filesystem::path& file, const std::string& text,
                                  const char* expected) {
  const std::string held = text.empty() ? "est vide" : "contient « " + sys::Printable(text) + " »";
  throw sys::FileError(
      file.string(), 0,
      "Le fichier du noyau " + file.string() + " " + held + " au lieu " + expected + ".");
}

std::int64_t ReadMicroseconds(const std::filesystem::path& file, std::int64_t absent) {
  const auto text = sys::KernelFileLine(file);
  if (!text) return absent;
  const auto value = sys::SignedWholeNumber<std::int64_t>(*text);
  if (!value || *value < -1) ThrowUnexpected(file, *text, "d'une durée en µs");
  return *value;
}

std::vector<int> ReadProcessorList(const std::filesystem::path& file) {
  const auto text = sys::KernelFileLine(file);
  if (!text) return {};
  auto list = ParseProcessorList(*text);
  if (!list) ThrowUnexpected(file, *text, "d'une liste de processeurs");
  return *list;
}

// A processor set as large as any kernel's, for the affinity calls.
class ProcessorSet {
 public:
  ProcessorSet() : set_(CPU_ALLOC(kMostProcessors)), size_(CPU_ALLOC_SIZE(kMostProcessors)) {
    CPU_ZERO_S(size_, set_.get());
  }
  explicit ProcessorSet(const std::vector<int>& processors) : ProcessorSet() {
    for (const int processor : processors) CPU_SET_S(processor, size_, set_.get());
  }

  cpu_set_t* get() { return set_.get(); }
  std::size_t size() const { return size_; }

  std::vector<int> Processors() const {
    std::vector<int> processors;
    for (int processor = 0; processor < kMostProcessors; ++processor) {
      if (CPU_ISSET_S(processor, size_, set_.get())) processors.push_back(processor);
    }
    return processors;
  }

 private:
  struct Free {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
  };
  std::unique_ptr<cpu_set_t, Free> set_;
  std::size_t size_;
};

// One item of a list: "7" or "4-11".
bool ParseRange(std::string_view item, std::vector<int>& processors) {
  const std::size_t dash = item.find('-');
  int first = 0;
  int last = 0;
  const auto number = [](std::string_view text, int& value) {
    const auto read = sys::WholeNumber(text);
    value = read.value_or(0);
    return read && *read < kMostProcessors;
  };
  if (!number(item.substr(0, dash), first)) return false;
  last = first;
  if (dash != std::string_view::npos && !number(item.substr(dash + 1), last)) return false;
  if (last < first) return false;
  for (int processor = first; processor <= last; ++processor) processors.push_back(processor);
  return true;
}

}  // namespace

RealtimeRun::RealtimeRun() : thread_(::pthread_self()) {
  if (::pthread_getschedparam(thread_, &previousPolicy_, &previousParam_) == 0 &&
      Realtime(previousPolicy_)) {
    granted_ = true;
    return;
  }
  sched_param wanted{};
  wanted.sched_priority = kSignalPriority;
  int error = ::pthread_setschedparam(thread_, SCHED_FIFO, &wanted);
  if (error == EPERM && LowerPriorityAllowed() > 0) {
    wanted.sched_priority = LowerPriorityAllowed();
    error = ::pthread_setschedparam(thread_, SCHED_FIFO, &wanted);
  }
  granted_ = changed_ = error == 0;
  if (!granted_) SayNotRealtime(error);
}

RealtimeRun::~RealtimeRun() {
  if (changed_) ::pthread_setschedparam(thread_, previousPolicy_, &previousParam_);
}

RealtimeThrottle ReadRealtimeThrottle(const std::filesystem::path& folder) {
  const RealtimeThrottle kernelDefault;
  RealtimeThrottle throttle;
  throttle.runtime = ReadMicroseconds(folder / "sched_rt_runtime_us", kernelDefault.runtime);
  throttle.period = ReadMicroseconds(folder / "sched_rt_period_us", kernelDefault.period);
  if (throttle.period <= 0) {
    ThrowUnexpected(folder / "sched_rt_period_us", std::to_string(throttle.period),
                    "d'une période positive");
  }
  return throttle;
}

RealtimeBreaks BreaksFor(const RealtimeThrottle& throttle) {
  const RealtimeThrottle share = throttle.Limits() ? throttle : RealtimeThrottle{};
  // The sleep's share of each stretch `every` must be a third more than
  // the share the throttle keeps for the others: sleep / every =
  // 4/3 × (period − runtime) / period.
  const std::int64_t kept = share.period - share.runtime;
  const auto every =
      kBreakSleep * share.period * kBreakMarginDenominator / (kept * kBreakMarginNumerator);
  return {kBreakSleep, std::max(every, kBreakSleep)};
}

std::optional<std::vector<int>> ParseProcessorList(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::vector<int> processors;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    if (!ParseRange(text.substr(0, comma), processors)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (text.empty()) return std::nullopt;  // a list does not end with a comma
  }
  // std::sort and std::unique rather than their ranges forms, which the
  // fuzz build's clang does not take from this standard library.
  std::sort(processors.begin(), processors.end());
  processors.erase(std::unique(processors.begin(), processors.end()), processors.end());
  return processors;
}

std::vector<int> AllowedProcessors() {
  ProcessorSet set;
  if (::sched_getaffinity(0, set.size(), set.get()) != 0) return {};
  return set.Processors();
}

namespace {

// The first processor of `allowed` found in the kernel's lists, in the order
// of `lists`, each a file of `cpuFolder`.
std::optional<int> FirstListed(std::initializer_list<const char*> lists,
                               const std::vector<int>& allowed,
                               const std::filesystem::path& cpuFolder) {
  for (const char* list : lists) {
    for (const int processor : ReadProcessorList(cpuFolder / list)) {
      if (std::ranges::find(allowed, processor) != allowed.end()) return processor;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> QuietProcessor(const std::vector<int>& allowed,
                                  const std::filesystem::path& cpuFolder) {
  return FirstListed({"isolated", "nohz_full"}, allowed, cpuFolder);
}

std::optional<int> SignalProcessor(const std::filesystem::path& cpuFolder) {
  return FirstListed({"isolated"}, AllowedProcessors(), cpuFolder);
}

PinnedRun::PinnedRun(std::optional<int> processor) {
  if (!processor) return;
  previous_ = AllowedProcessors();
  ProcessorSet one({*processor});
  pinned_ = !previous_.empty() && ::sched_setaffinity(0, one.size(), one.get()) == 0;
}

PinnedRun::~PinnedRun() {
  if (!pinned_) return;
  ProcessorSet previous(previous_);
  ::sched_setaffinity(0, previous.size(), previous.get());
}

}  // namespace track
