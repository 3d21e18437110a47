// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/station_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace {

using namespace std::chrono_literals;
constexpr auto kStartTimeout = 20s;
constexpr auto kPollEvery = 10ms;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// In the child: the folder, the two files, then the program, which is
// asked to stop (SIGTERM) should the test's thread that started it end
// first, killed by a timeout or a signal: no station outlives its test.
[[noreturn]] void Exec(const std::filesystem::path& folder, const std::vector<std::string>& words,
                       pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) ::_exit(127);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0)
    ::_exit(127);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

}  // namespace

StationProcess::StationProcess(const std::filesystem::path& folder, const std::string& program,
                               const std::vector<std::string>& arguments)
    : folder_(folder) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.insert(words.end(), {"--listen", "127.0.0.1:0"});
  // A line left by a station run before in the same folder must not be
  // taken for this one's.
  std::filesystem::remove(folder / "err.txt");
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) Exec(folder, words, parent);
  const std::regex listening("à l'écoute sur 127\\.0\\.0\\.1:([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch found;
    const std::string said = err();
    if (std::regex_search(said, found, listening)) {
      port_ = static_cast<std::uint16_t>(std::stoi(found[1]));
      return;
    }
    int raw = 0;
    if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the station ended with status " + std::to_string(StatusOf(raw)) +
                               " before listening:\n" + said);
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  throw std::runtime_error("the station said nothing of its port in 20 s:\n" + err());
}

StationProcess::~StationProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

int StationProcess::Stop(int trap, std::chrono::seconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, trap);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int raw = 0;
  while (::waitpid(pid_, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(kPollEvery);
  }
  pid_ = -1;
  return StatusOf(raw);
}

std::string StationProcess::err() const { return ReadFile(folder_ / "err.txt"); }

}  // namespace testing_support
