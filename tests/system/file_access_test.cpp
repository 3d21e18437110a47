// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/file_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/temp_folder.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing_support::TempFolder;

std::ptrdiff_t Entries(const std::filesystem::path& folder) {
  return std::distance(std::filesystem::directory_iterator(folder), {});
}

TEST(CheckReplaceable, PassesANewFileAndAWritableOneAndWritesNothing) {
  TempFolder folder;
  folder.Write("old.png", "old bytes");
  EXPECT_NO_THROW(sys::CheckReplaceable(folder / "new.png"));
  EXPECT_NO_THROW(sys::CheckReplaceable(folder / "old.png"));
  EXPECT_EQ(folder.Read("old.png"), "old bytes");
  EXPECT_EQ(Entries(folder.path()), 1);
}

TEST(CheckReplaceable, RefusesWhatReplaceFileWouldAndNamesTheFile) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "a folder.png");
  folder.Write("read-only.png", "kept");
  ::chmod((folder / "read-only.png").c_str(), 0444);
  struct Case {
    std::filesystem::path path;
    const char* saying;
  };
  for (const Case& test :
       {Case{folder / "missing" / "p.png", "introuvable"}, Case{folder / "a folder.png", "dossier"},
        Case{folder / "read-only.png", "lecture seule"}}) {
    EXPECT_THAT([&] { sys::CheckReplaceable(test.path); },
                testing::ThrowsMessage<sys::FileError>(
                    AllOf(HasSubstr(test.path.filename().string()), HasSubstr(test.saying))))
        << test.path;
  }
  EXPECT_EQ(folder.Read("read-only.png"), "kept");
  EXPECT_EQ(Entries(folder.path()), 2);
}

// Longer than one read of the file, so that the text is put together.
TEST(ReadWholeFile, ReadsEveryByteAndRefusesAFolderByName) {
  TempFolder folder;
  std::string text(200'000, 'x');
  text[0] = 'a';
  text.back() = 'z';
  folder.Write("profile.csv", text);
  EXPECT_EQ(sys::ReadWholeFile(folder / "profile.csv"), text);
  EXPECT_THAT([&] { sys::ReadWholeFile(folder.path()); },
              testing::ThrowsMessage<sys::FileError>(HasSubstr("c'est un dossier")));
  EXPECT_THAT(
      [&] { sys::ReadWholeFile(folder / "absent.csv"); },
      testing::ThrowsMessage<sys::FileError>(AllOf(
          HasSubstr("Impossible de lire le fichier « absent.csv »"), HasSubstr("introuvable"))));
}

}  // namespace
