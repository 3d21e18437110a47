// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/track/ending/child_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>

namespace track_testing {

TraceEnd EndOf(const std::string& vcd) {
  TraceEnd end;
  const auto body = vcd.find("$enddefinitions $end");
  if (body == std::string::npos) return end;
  std::istringstream in(vcd.substr(body));
  std::string token;
  in >> token >> token;
  while (in >> token) {
    end.timeLineLast = token[0] == '#';
    if (token.size() == 2 && (token[0] == '0' || token[0] == '1'))
      end.levels[token[1] == '!' ? 0 : 1] = token[0];
  }
  return end;
}

Child Fork(const std::function<void(int ready)>& body) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    body(ends[1]);
    ::_exit(99);
  }
  ::close(ends[1]);
  return {pid, ends[0]};
}

void SayGoing(int ready) {
  const char byte = 1;
  if (::write(ready, &byte, 1) != 1) ::_exit(98);
}

void WithoutCore() {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
}

bool EndsAProcessUnhandled(int signal) {
  const pid_t child = ::fork();
  if (child == 0) {
    WithoutCore();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, WUNTRACED);
  if (WIFSTOPPED(status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
  }
  return WIFSIGNALED(status);
}

bool WaitUntilGoing(const Child& child) {
  char byte = 0;
  const bool going = ::read(child.ready, &byte, 1) == 1;
  ::close(child.ready);
  return going;
}

std::optional<int> WaitAtMost(const Child& child, std::chrono::milliseconds most) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  int status = 0;
  while (::waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child.pid, SIGKILL);
      ::waitpid(child.pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

}  // namespace track_testing
