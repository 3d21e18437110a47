// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/ending/deaths.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace track_testing {
namespace {

#pragma GCC diagnostic ignored "-Winfinite-recursion"

int OverflowTheStack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return OverflowTheStack(depth + 1) + frame[0];
}

// Reads a mapped page whose file has been cut short under it.
void TouchAPageBeyondItsFile(const std::filesystem::path& file) {
  // Should any step fail, the child lives on and the test sees no bus error.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::ftruncate(fd, 4096) != 0) return;
  void* mapped = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED || ::ftruncate(fd, 0) != 0) return;
  (void)static_cast<volatile char*>(mapped)[0];
}

void ExitFrom(int depth, void (*exit)(int)) {
  if (depth == 0) exit(kExitStatus);
  ExitFrom(depth - 1, exit);
}

}  // namespace

void Die(Death death, const std::filesystem::path& folder) {
  // Volatile, so that the compiler keeps the faults as written.
  volatile int* volatile nowhere = nullptr;
  volatile int one = 1, zero = 0;
  switch (death) {
    case Death::kSignalFromOutside: return;
    case Death::kAbort: std::abort();
    case Death::kTerminate: std::terminate();
    case Death::kBadPointer: *nowhere = 1; return;
    case Death::kStackOverflow: OverflowTheStack(0); return;
    case Death::kDivideByZero: zero = one / zero; return;
    case Death::kIllegalInstruction: __builtin_trap();
    case Death::kBusError: TouchAPageBeyondItsFile(folder / "mapped"); return;
    case Death::kExitDeepInside: ExitFrom(20, std::exit); return;
    case Death::kQuickExitDeepInside: ExitFrom(20, std::quick_exit); return;
  }
}

void PrintTo(Death death, std::ostream* out) {
  static const char* const kNames[] = {"a signal from outside",  "abort()",
                                       "std::terminate()",       "a bad pointer",
                                       "a stack overflow",       "a division by zero",
                                       "an illegal instruction", "a bus error",
                                       "exit() deep inside",     "quick_exit() deep inside"};
  *out << kNames[static_cast<int>(death)];
}

}  // namespace track_testing
