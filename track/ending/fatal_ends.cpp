// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/ending/fatal_ends.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "system/held_traps.h"
#include "system/program_name.h"
#include "system/system_error.h"
#include "track/ending/last_words.h"

namespace track {
namespace {

// Room for the handler and the trace's last write-out, whatever the
// processor's register state needs on top.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

std::atomic<bool> exitHookArmed{false};
std::atomic<CutOnFatalEnds::ExitNotice> exitNotice{nullptr};

void WriteError(const char* text) noexcept {
  const std::size_t size = std::strlen(text);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDERR_FILENO, text + done, size - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void EndOnFatalTrap(int signal) {
  SayLastWords();
  const char* name = sigabbrev_np(signal);
  WriteError(sys::ProgramName());
  WriteError(" : erreur fatale (signal SIG");
  WriteError(name != nullptr ? name : "?");
  WriteError(") : le circuit est coupé, le programme s'arrête.\n");
  // SA_RESETHAND has put the default action back on entry. The signal raised
  // again stays blocked until the handler returns, then ends the program as
  // the crash would have: a fault at the very instruction that made it.
  ::raise(signal);
}

void CutOnExit() {
  if (!exitHookArmed.exchange(false)) return;
  // A stop signal waits until the last words are said, then ends the
  // program with its own status.
  const sys::HeldStopTraps held;
  SayLastWords();
  if (const CutOnFatalEnds::ExitNotice notice = exitNotice.load()) notice();
}

// exit() runs the hook after the destructors of the static objects made
// since it was registered (Qt's own, made with the window), before those
// made earlier. None of them touches the port, and a crash among them is
// caught by the handlers above, so the hook is registered once, with the
// first guard, and never taken back: atexit cannot forget a function.
void RegisterExitHookOnce() {
  static const bool registered = [] {
    std::atexit(CutOnExit);
    std::at_quick_exit(CutOnExit);
    return true;
  }();
  (void)registered;
}

}  // namespace

CutOnFatalEnds::CutOnFatalEnds(TrackPort& port, ExitNotice onExit) {
  SetUpAlternateStack();
  SetLastWordsPort(&port);
  struct sigaction action {};
  action.sa_handler = EndOnFatalTrap;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  action.sa_mask = sys::StopTrapSet();
  for (const int signal : kFatalTraps) sigaddset(&action.sa_mask, signal);
  std::size_t i = 0;
  for (const int signal : kFatalTraps) sigaction(signal, &action, &previous_[i++]);
  exitNotice.store(onExit);
  exitHookArmed.store(true);
  RegisterExitHookOnce();
}

CutOnFatalEnds::~CutOnFatalEnds() {
  exitHookArmed.store(false);
  exitNotice.store(nullptr);
  std::size_t i = 0;
  for (const int signal : kFatalTraps) sigaction(signal, &previous_[i++], nullptr);
  sigaltstack(&previousStack_, nullptr);
  SetLastWordsPort(nullptr);
}

void CutOnFatalEnds::SetUpAlternateStack() {
  const long wanted = sysconf(_SC_SIGSTKSZ);
  const std::size_t size =
      std::max(kAlternateStackBytes, static_cast<std::size_t>(std::max(wanted, 0L)) * 4);
  alternateStack_ = std::make_unique<char[]>(size);
  stack_t stack{};
  stack.ss_sp = alternateStack_.get();
  stack.ss_size = size;
  if (sigaltstack(&stack, &previousStack_) != 0) {
    sys::ThrowFromErrno<sys::SystemError>(
        "sigaltstack", "de préparer la pile du gestionnaire d'erreurs fatales", errno);
  }
}

}  // namespace track
