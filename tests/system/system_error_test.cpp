// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/system_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <ostream>
#include <string>
#include <system_error>

#include "system/file_access.h"
#include "system/file_error.h"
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
  EXPECT_THAT([&] { sys::ReadFirstLines(path, 8); },
              Throws<sys::SystemError>(
                  AllOf(Property("what", &sys::SystemError::what,
                                 StrEq("Impossible de lire le fichier " + sys::DescribeFile(path) +
                                       " : fichier ou périphérique introuvable.")),
                        Property("subject", &sys::SystemError::subject, path.string()),
                        Property("error", &sys::SystemError::error, ENOENT),
                        Property("code", &sys::SystemError::code,
                                 Eq(std::error_condition(std::errc::no_such_file_or_directory))))));
}

// The file was never the problem: the folder named on the command line, or
// one above it, is not there (a USB stick not plugged in, a typing slip).
TEST(SystemError, AMissingFolderIsNamedInsteadOfTheFile) {
  TempFolder folder;
  const auto absent = folder / "absent";
  const auto inside = absent / "deeper";
  EXPECT_THAT([&] { sys::ReadFirstLines(inside / "loco1.txt", 8); },
              Throws<sys::SystemError>(
                  AllOf(Property("what", &sys::SystemError::what,
                                 StrEq("Impossible de lire le fichier " +
                                       sys::DescribeFile(inside / "loco1.txt") + " : dossier " +
                                       absent.string() + " introuvable.")),
                        Property("error", &sys::SystemError::error, ENOENT))));
}

TEST(SystemError, ThrowsTheKindAskedWithTheAdviceAfterTheCause) {
  EXPECT_THAT(
      [] {
        sys::ThrowFromErrno<sys::FileError>("trace.vcd", "d'écrire la trace", ENOSPC,
                                            " Libérez de la place.");
      },
      Throws<sys::FileError>(
          AllOf(Property("what", &sys::FileError::what,
                         StrEq("Impossible d'écrire la trace : plus de place sur le disque. "
                               "Libérez de la place.")),
                Property("file", &sys::FileError::file, "trace.vcd"),
                Property("error", &sys::FileError::error, ENOSPC))));
}

TEST(SystemError, ContentThatCannotBeUsedCarriesNoErrno) {
  TempFolder folder;
  folder.Write("freq.txt", "2300\r\n");
  EXPECT_THAT([&] { sys::ReadFirstLines(folder / "freq.txt", 2); },
              Throws<sys::SystemError>(AllOf(
                  Property("subject", &sys::SystemError::subject, (folder / "freq.txt").string()),
                  Property("error", &sys::SystemError::error, 0))));
}

struct QuotedCase {
  const char* name;
  std::string content;
  std::string shown;
};

void PrintTo(const QuotedCase& test, std::ostream* out) { *out << test.name; }

class QuotedContent : public ::testing::TestWithParam<QuotedCase> {};

// Text from a file goes into a message, which must stay readable UTF-8
// whatever the file held.
TEST_P(QuotedContent, KeepsTextAndEscapesEveryOtherByte) {
  EXPECT_EQ(sys::Printable(GetParam().content), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, QuotedContent,
    ::testing::Values(QuotedCase{"plain", "Bonjour,", "Bonjour,"},
                      QuotedCase{"accents", "déjà vu", "déjà vu"},
                      QuotedCase{"controls", std::string("a\0b\x1b\x7f", 5), "a\\x00b\\x1b\\x7f"},
                      QuotedCase{"not UTF-8", "\x89PNG\xff\xe9t\xc3", "\\x89PNG\\xff\\xe9t\\xc3"},
                      QuotedCase{"cut at forty characters, not bytes", std::string(39, 'e') + "éé",
                                 std::string(39, 'e') + "é…"},
                      QuotedCase{"an escape counts as one character",
                                 std::string(39, 'e') + "\xff\xff",
                                 std::string(39, 'e') + "\\xff…"}),
    [](const auto& test) {
      std::string name;
      for (const char c : std::string(test.param.name)) name += std::isalnum(c) ? c : '_';
      return name;
    });

}  // namespace
