// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file_access.h"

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
  EXPECT_NO_THROW(store::CheckReplaceable(folder / "new.png"));
  EXPECT_NO_THROW(store::CheckReplaceable(folder / "old.png"));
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
    EXPECT_THAT([&] { store::CheckReplaceable(test.path); },
                testing::ThrowsMessage<sys::FileError>(
                    AllOf(HasSubstr(test.path.filename().string()), HasSubstr(test.saying))))
        << test.path;
  }
  EXPECT_EQ(folder.Read("read-only.png"), "kept");
  EXPECT_EQ(Entries(folder.path()), 2);
}

}  // namespace
