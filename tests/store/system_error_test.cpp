// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/system/system_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "store/data_files.h"
#include "store/file_access.h"
#include "store/system/file_error.h"
#include "tests/support/temp_folder.h"

namespace {

using testing::AllOf;
using testing::Eq;
using testing::Property;
using testing::StrEq;
using testing::Throws;
using testing_support::TempFolder;

TEST(SystemError, AFailedCallSaysWhatWasDoneToWhichFileAndWhy) {
  TempFolder folder;
  const auto path = folder / "loco1.txt";
  EXPECT_THAT([&] { store::DataFolder(folder.path()).ReadAddressCells(); },
              Throws<store::SystemError>(AllOf(
                  Property("what", &store::SystemError::what,
                           StrEq("Impossible de lire le fichier " + store::DescribeFile(path) +
                                 " : fichier ou périphérique introuvable.")),
                  Property("subject", &store::SystemError::subject, path.string()),
                  Property("error", &store::SystemError::error, ENOENT),
                  Property("code", &store::SystemError::code,
                           Eq(std::error_condition(std::errc::no_such_file_or_directory))))));
}

TEST(SystemError, ThrowsTheKindAskedWithTheAdviceAfterTheCause) {
  EXPECT_THAT(
      [] {
        store::ThrowFromErrno<store::FileError>("trace.vcd", "d'écrire la trace", ENOSPC,
                                                " Libérez de la place.");
      },
      Throws<store::FileError>(
          AllOf(Property("what", &store::FileError::what,
                         StrEq("Impossible d'écrire la trace : plus de place sur le disque. "
                               "Libérez de la place.")),
                Property("file", &store::FileError::file, "trace.vcd"),
                Property("error", &store::FileError::error, ENOSPC))));
}

TEST(SystemError, ContentThatCannotBeUsedCarriesNoErrno) {
  TempFolder folder;
  folder.Write("freq.txt", "abc\r\n");
  EXPECT_THAT([&] { store::DataFolder(folder.path()).ReadDelayCount(); },
              Throws<store::SystemError>(AllOf(
                  Property("subject", &store::SystemError::subject, (folder / "freq.txt").string()),
                  Property("error", &store::SystemError::error, 0))));
}

}  // namespace
