// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/memory_lock.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "system/errno_text.h"
#include "system/french_numbers.h"
#include "system/program_name.h"

namespace track {
namespace {

void SayUnlocked(const std::string& why) {
  std::fprintf(stderr,
               "%s : mémoire non verrouillée (%s) : une faute de page peut retarder un front du "
               "signal.\n",
               sys::ProgramName(), why.c_str());
}

}  // namespace

void LockMemoryOnce() {
  static bool tried = false;
  if (tried) return;
  tried = true;
  rlimit limit{};
  if (getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && geteuid() != 0) {
    SayUnlocked("limite RLIMIT_MEMLOCK de " +
                sys::FrenchWhole(static_cast<long long>(limit.rlim_cur / 1024)) +
                " Kio, voir « ulimit -l »");
    return;
  }
  if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0)
    SayUnlocked("mlockall : " + sys::DescribeErrno(errno));
}

[[gnu::noinline]] void TouchStack() {
  volatile char stack[256 * 1024];
  for (std::size_t i = 0; i < sizeof stack; i += 4096) stack[i] = 0;
}

}  // namespace track
