// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/xvfb_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

extern char** environ;

namespace testing_support {
namespace {

constexpr int kStartTimeoutMs = 10'000;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& arguments) {
  std::vector<char*> vector;
  for (auto& argument : arguments) vector.push_back(argument.data());
  vector.push_back(nullptr);
  return vector;
}

// Starts a program from the PATH with its output thrown away.
pid_t Spawn(std::vector<std::string> arguments, char** environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const auto argv = ArgumentVector(arguments);
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + arguments[0]);
  return pid;
}

// Starts the X server from the PATH with its output thrown away. It is
// told to end with the thread that starts it, so that a test killed
// outright (a timeout, a signal) leaves no server behind.
pid_t SpawnServer(std::vector<std::string> arguments) {
  const auto argv = ArgumentVector(arguments);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start " + arguments[0]);
  if (pid == 0) {
    // Only calls that are safe between fork and exec in a threaded program.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

std::string ReadDisplayNumber(int fd) {
  std::string number;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, kStartTimeoutMs) <= 0) throw std::runtime_error("Xvfb did not start");
    char c = 0;
    if (::read(fd, &c, 1) != 1) throw std::runtime_error("Xvfb ended before it took a display");
    if (c == '\n') return number;
    number += c;
  }
}

}  // namespace

std::string XvfbServer::Missing() {
  std::string missing;
  for (const char* program : {"Xvfb", "xdotool"}) {
    if (!OnPath(program)) missing += (missing.empty() ? "" : " and ") + std::string(program);
  }
  return missing;
}

XvfbServer::XvfbServer(const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // only the write end goes to Xvfb
  try {
    pid_ = SpawnServer({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp",
                        "-noreset", "-screen", "0", screen});
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    throw;
  }
  ::close(fds[1]);
  try {
    display_ = ":" + ReadDisplayNumber(fds[0]);
  } catch (...) {
    ::close(fds[0]);
    Stop();
    throw;
  }
  ::close(fds[0]);
}

XvfbServer::~XvfbServer() { Stop(); }

// A server woken from a freeze can miss a signal that comes at once (it
// lands before the server waits again, which then sleeps for minutes), so
// it gets two seconds before it is killed outright.
void XvfbServer::Stop(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, signal);
  int tries = 0;
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (++tries == 200) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    ::usleep(10'000);
  }
  pid_ = -1;
}

void XvfbServer::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> environment{"DISPLAY=" + display_};
  for (char** variable = environ; *variable; ++variable) {
    if (std::string_view(*variable).substr(0, 8) != "DISPLAY=") environment.emplace_back(*variable);
  }
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = Spawn(command, ArgumentVector(environment).data());
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("xdotool failed: " + arguments.front());
  }
}

void XvfbServer::SwapLeftAndRightButtons() const {
  Display* display = XOpenDisplay(display_.c_str());
  if (!display) throw std::runtime_error("cannot open " + display_);
  unsigned char map[256];
  const int buttons = XGetPointerMapping(display, map, sizeof map);
  std::swap(map[0], map[2]);
  const int status = buttons >= 3 ? XSetPointerMapping(display, map, buttons) : MappingFailed;
  XCloseDisplay(display);
  if (status != MappingSuccess) throw std::runtime_error("cannot swap the mouse buttons");
}

void XvfbServer::Freeze() const { ::kill(pid_, SIGSTOP); }
void XvfbServer::Thaw() const { ::kill(pid_, SIGCONT); }

// A killed server leaves its socket and its lock file behind.
void XvfbServer::Kill() {
  const std::string number = display_.substr(1);
  Stop(SIGKILL);
  std::error_code ignored;
  std::filesystem::remove("/tmp/.X11-unix/X" + number, ignored);
  std::filesystem::remove("/tmp/.X" + number + "-lock", ignored);
}

}  // namespace testing_support
