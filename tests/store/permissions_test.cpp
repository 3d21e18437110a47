// SPDX-License-Identifier: GPL-3.0-or-later
// The data files where the system, not the program, says no: a folder that
// is read-only, a link into a folder the user cannot write, a file the user
// cannot read. Run without privileges (see tests/support/unprivileged.h).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "store/data_files.h"
#include "system/file_error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using testing::AllOf;
using testing::HasSubstr;
using testing::Property;

constexpr const char* kAddressFive = "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n";
constexpr const char* kDelayCount = "2300\r\n";

// Every entry of a folder with its content, or how it stands when it cannot
// be read: what must not change when a write is refused.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const auto name = entry.path().filename().string();
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    entries[name] = in ? bytes.str() : "(unreadable)";
  }
  return entries;
}

// data/ holds the two files as an operation finds them; locked/ is a folder
// the user may read but not write.
struct Folders {
  testing_support::TempFolder root;
  fs::path data = root / "data";
  fs::path locked = root / "locked";
  Folders() {
    fs::create_directory(data);
    fs::create_directory(locked);
    root.Write("data/loco1.txt", kAddressFive);
    root.Write("data/freq.txt", kDelayCount);
  }
};

struct Refusal {
  const char* name;
  std::function<void(Folders&)> setUp;
  std::function<void(const store::DataFolder&)> operation;
  std::vector<std::string> says;  // parts of the message, "DATA" for data/'s path
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedBySystem : public testing_support::Unprivileged,
                        public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedBySystem, NamesTheFileAndChangesNothing) {
  Folders folders;
  GetParam().setUp(folders);
  const auto dataBefore = Snapshot(folders.data);
  const auto lockedBefore = Snapshot(folders.locked);
  std::vector<testing::Matcher<const char*>> says;
  for (std::string part : GetParam().says) {
    if (const auto at = part.find("DATA"); at != std::string::npos) {
      part.replace(at, 4, folders.data.string());
    }
    says.push_back(HasSubstr(part));
  }
  EXPECT_THAT([&] { GetParam().operation(store::DataFolder(folders.data)); },
              testing::Throws<sys::FileError>(
                  AllOf(Property("error", &sys::FileError::error, EACCES),
                        Property("what", &sys::FileError::what, testing::AllOfArray(says)))));
  EXPECT_EQ(Snapshot(folders.data), dataBefore) << "nothing written half, no temporary file left";
  EXPECT_EQ(Snapshot(folders.locked), lockedBefore);
}

void ReadOnly(const fs::path& folder) { ::chmod(folder.c_str(), 0555); }

void LinkAddressFileIntoLocked(Folders& folders) {
  fs::remove(folders.data / "loco1.txt");
  folders.root.Write("locked/real.txt", kAddressFive);
  fs::create_symlink(folders.locked / "real.txt", folders.data / "loco1.txt");
  ReadOnly(folders.locked);
}

const dcc::BitCells kAddressFifteen{0, 0, 0, 0, 1, 1, 1, 1};

// A folder this user may write and enter but not list: the file is
// replaced, but the folder cannot be opened to put the new name on the
// disk, and the user is told which folder.
class FolderNotSynced : public testing_support::Unprivileged {};

TEST_F(FolderNotSynced, IsSaidWithItsNameAndTheCause) {
  Folders folders;
  ::chmod(folders.data.c_str(), 0300);
  EXPECT_THAT([&] { store::DataFolder(folders.data).WriteAddressCells(kAddressFifteen); },
              testing::Throws<sys::FileError>(AllOf(
                  Property("error", &sys::FileError::error, EACCES),
                  Property("file", &sys::FileError::file, folders.data.string()),
                  Property("what", &sys::FileError::what,
                           AllOf(HasSubstr("Impossible de mettre sur le disque le dossier " +
                                           folders.data.string() + ", où le fichier « loco1.txt »"),
                                 HasSubstr("accès refusé"))))));
  ::chmod(folders.data.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedBySystem,
    ::testing::Values(
        Refusal{"AddressInReadOnlyFolder",
                [](Folders& f) { ReadOnly(f.data); },
                [](const store::DataFolder& d) { d.WriteAddressCells(kAddressFifteen); },
                {"Impossible d'écrire le fichier « loco1.txt » (dans DATA", "accès refusé"}},
        Refusal{"NewAddressFileInReadOnlyFolder",
                [](Folders& f) {
                  fs::remove(f.data / "loco1.txt");
                  ReadOnly(f.data);
                },
                [](const store::DataFolder& d) { d.WriteAddressCells(kAddressFifteen); },
                {"« loco1.txt »", "DATA", "accès refusé"}},
        Refusal{"DelayCountInReadOnlyFolder",
                [](Folders& f) { ReadOnly(f.data); },
                [](const store::DataFolder& d) { d.WriteDelayCount(2600); },
                {"Impossible d'écrire le fichier « freq.txt » (dans DATA", "accès refusé"}},
        Refusal{"AddressLinkedIntoUnwritableFolder",
                LinkAddressFileIntoLocked,
                [](const store::DataFolder& d) { d.WriteAddressCells(kAddressFifteen); },
                {"« loco1.txt » (dans DATA", "lien vers", "locked/real.txt", "accès refusé"}},
        Refusal{"UnreadableDelayCount",
                [](Folders& f) { ::chmod((f.data / "freq.txt").c_str(), 0); },
                [](const store::DataFolder& d) { d.ReadDelayCount(); },
                {"Impossible de lire le fichier « freq.txt » (dans DATA", "accès refusé"}},
        Refusal{"UnreadableAddress",
                [](Folders& f) { ::chmod((f.data / "loco1.txt").c_str(), 0200); },
                [](const store::DataFolder& d) { d.ReadAddressCells(); },
                {"Impossible de lire le fichier « loco1.txt » (dans DATA", "accès refusé"}},
        Refusal{"FolderClosedToTheUser",
                [](Folders& f) { ::chmod(f.data.c_str(), 0); },
                [](const store::DataFolder& d) { d.ReadDelayCount(); },
                {"« freq.txt » (dans DATA", "accès refusé"}}),
    [](const auto& test) { return test.param.name; });

class LinkedAddressFile : public testing_support::Unprivileged {};

TEST_F(LinkedAddressFile, IsStillReadWhenItsFolderIsReadOnly) {
  Folders folders;
  LinkAddressFileIntoLocked(folders);
  EXPECT_EQ(store::DataFolder(folders.data).ReadAddressCells(),
            (dcc::BitCells{0, 0, 0, 0, 0, 1, 0, 1}));
}

// A loco1.txt of another user, who alone may write it, in a folder this
// user may write: replacing it would work, and would be wrong.
class AnotherUsersAddressFile : public testing_support::Unprivileged {};

TEST_F(AnotherUsersAddressFile, IsRefusedAsReadOnly) {
  const char* foreign = std::getenv(testing_support::kForeignFolderVariable);
  if (foreign == nullptr) {
    GTEST_SKIP()
        << "needs a file of another user, which the program makes when run as root before it "
           "runs itself again as nobody";
  }
  const fs::path folder = foreign;
  EXPECT_THAT(
      [&] { store::DataFolder(folder).WriteAddressCells(kAddressFifteen); },
      testing::ThrowsMessage<sys::FileError>(
          AllOf(HasSubstr("« loco1.txt » (dans " + folder.string()), HasSubstr("lecture seule"))));
  EXPECT_EQ(
      Snapshot(folder),
      (std::map<std::string, std::string>{{"loco1.txt", testing_support::kForeignAddressFile}}));
}

}  // namespace
