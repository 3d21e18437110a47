// SPDX-License-Identifier: GPL-3.0-or-later
// record_stalls run as a shell runs it, in a folder that holds the data
// files: a profile named as one of them is refused before anything is
// measured, and the file keeps what it held.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

using ::testing::HasSubstr;
using testing_support::TempFolder;

TEST(RecordStalls, RefusesToWriteItsProfileOverADataFile) {
  for (const char* name : {"loco1.txt", "./freq.txt"}) {
    const TempFolder folder;
    folder.Write("loco1.txt", "0\n0\n0\n0\n0\n0\n1\n1\n");
    folder.Write("freq.txt", "2000\n");
    const std::string command =
        "cd " + folder.path().string() + " && " QUENDRA_RECORD_STALLS " 1 " + name + " 2>err";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << name;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << name;
    EXPECT_THAT(folder.Read("err"), HasSubstr("ce fichier garde")) << name;
    EXPECT_EQ(folder.Read("loco1.txt"), "0\n0\n0\n0\n0\n0\n1\n1\n");
    EXPECT_EQ(folder.Read("freq.txt"), "2000\n");
  }
}

}  // namespace
