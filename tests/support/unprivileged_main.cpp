// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the test programs that must run without privileges: root
// reads and writes any file and opens any device, which hides every fault
// of permissions. Run as root, the program runs itself again as nobody,
// through setpriv (util-linux) or runuser, from a copy in a folder of its
// own under /tmp that nobody can reach, and answers with that run's status.
// Run by an ordinary user it runs as it is. The tests themselves skip when
// they find the permissions not enforced (see unprivileged.h).

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

bool Executable(const char* path) { return ::access(path, X_OK) == 0; }

const char* Find(std::initializer_list<const char*> candidates) {
  for (const char* path : candidates) {
    if (Executable(path)) return path;
  }
  return nullptr;
}

// The command that runs `program` as nobody, or nothing when neither tool
// is there.
std::vector<std::string> DropCommand(const passwd& nobody, const std::string& program) {
  if (const char* setpriv = Find({"/usr/bin/setpriv", "/bin/setpriv"})) {
    return {setpriv,
            "--reuid=" + std::to_string(nobody.pw_uid),
            "--regid=" + std::to_string(nobody.pw_gid),
            "--clear-groups",
            "--",
            program};
  }
  if (const char* runuser = Find({"/usr/sbin/runuser", "/sbin/runuser"})) {
    return {runuser, "-u", nobody.pw_name, "--", program};
  }
  return {};
}

// What only root can make for the run as nobody: a file of root's that
// nobody may not write, in a folder that anyone may.
bool MakeForeignFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directory(folder, error);
  std::ofstream(folder / "loco1.txt", std::ios::binary) << testing_support::kForeignAddressFile;
  return !error && ::chmod(folder.c_str(), 0777) == 0 &&
         ::chmod((folder / "loco1.txt").c_str(), 0644) == 0;
}

// Runs the command in `folder` with /tmp for temporary files and the flag
// that keeps the copy from starting over; its exit status.
int RunAndWait(std::vector<std::string> command, const fs::path& folder) {
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    std::vector<char*> words;
    for (auto& word : command) words.push_back(word.data());
    words.push_back(nullptr);
    ::setenv("TMPDIR", "/tmp", 1);
    ::setenv(testing_support::kUnprivilegedRunVariable, "1", 1);
    ::setenv(testing_support::kForeignFolderVariable, (folder / "foreign").c_str(), 1);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execv(words[0], words.data());
    std::perror(words[0]);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Root without a way to drop to nobody runs the tests as root: each skips
// and says why.
int RunAsNobody(int argc, char** argv) {
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return -1;
  std::string pattern = "/tmp/quendra-unprivileged-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return -1;
  const fs::path folder = pattern;
  const fs::path copy = folder / fs::path(argv[0]).filename();
  std::error_code error;
  fs::copy_file("/proc/self/exe", copy, error);
  std::vector<std::string> command = DropCommand(*nobody, copy.string());
  int status = -1;
  if (!error && !command.empty() && ::chmod(folder.c_str(), 0755) == 0 &&
      ::chmod(copy.c_str(), 0755) == 0 && MakeForeignFolder(folder / "foreign")) {
    for (int i = 1; i < argc; ++i) command.emplace_back(argv[i]);
    std::fprintf(stderr, "%s: run again as nobody (uid %u) through %s\n", argv[0],
                 static_cast<unsigned>(nobody->pw_uid), command.front().c_str());
    std::fflush(nullptr);
    status = RunAndWait(std::move(command), folder);
  }
  fs::remove_all(folder, error);
  return status;
}

bool ListingOnly(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--gtest_list_tests") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (::geteuid() == 0 && std::getenv(testing_support::kUnprivilegedRunVariable) == nullptr &&
      !ListingOnly(argc, argv)) {
    const int status = RunAsNobody(argc, argv);
    if (status >= 0) return status;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
