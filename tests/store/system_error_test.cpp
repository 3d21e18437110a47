#include "store/system/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "store/data_files.h"
#include "store/file_access.h"
#include "store/system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::TempFolder;

TEST(SystemError, AFailedCallSaysWhatWasDoneToWhichFileAndWhy) {
  TempFolder folder;
  const auto path = folder / "loco1.txt";
  try {
    store::DataFolder(folder.path()).ReadAddressCells();
    FAIL() << "no error";
  } catch (const store::SystemError& error) {
    EXPECT_EQ(std::string(error.what()), "Impossible de lire le fichier " +
                                             store::DescribeFile(path) +
                                             " : fichier ou périphérique introuvable.");
    EXPECT_EQ(error.subject(), path.string());
    EXPECT_EQ(error.error(), ENOENT);
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
}

TEST(SystemError, ThrowsTheKindAskedWithTheAdviceAfterTheCause) {
  try {
    store::ThrowFromErrno<store::FileError>("trace.vcd", "d'écrire la trace", ENOSPC,
                                            " Libérez de la place.");
    FAIL() << "no error";
  } catch (const store::FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Impossible d'écrire la trace : plus de place sur le disque. Libérez de la place.");
    EXPECT_EQ(error.file(), "trace.vcd");
    EXPECT_EQ(error.error(), ENOSPC);
  }
}

TEST(SystemError, ContentThatCannotBeUsedCarriesNoErrno) {
  TempFolder folder;
  folder.Write("freq.txt", "abc\r\n");
  try {
    store::DataFolder(folder.path()).ReadDelayCount();
    FAIL() << "no error";
  } catch (const store::SystemError& error) {
    EXPECT_EQ(error.subject(), (folder / "freq.txt").string());
    EXPECT_FALSE(error.code());
  }
}

}  // namespace
