// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/comma_locale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testing_support {
namespace {

// The numbers of the locale; localedef gives every other part its default.
constexpr char kDefinition[] =
    "comment_char %\n"
    "escape_char /\n"
    "LC_NUMERIC\n"
    "decimal_point \"<U002C>\"\n"
    "thousands_sep \"<U0020>\"\n"
    "grouping 3;3\n"
    "END LC_NUMERIC\n";

// ASCII, which is all the numbers need.
constexpr char kCharacters[] =
    "<code_set_name> ASCII\n"
    "<comment_char> %\n"
    "<escape_char> /\n"
    "<mb_cur_max> 1\n"
    "<mb_cur_min> 1\n"
    "CHARMAP\n"
    "<U0000>..<U007F> /x00\n"
    "END CHARMAP\n";

// A decimal comma and groups of three parted by a dot: 1.234,5.
class CommaNumbers final : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

bool CWritesAComma() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return std::strcmp(text, "0,5") == 0;
}

}  // namespace

bool MakeCommaLocale(const std::filesystem::path& folder) {
  const TempFolder sources;
  sources.Write("definition", kDefinition);
  sources.Write("characters", kCharacters);
  // -c: the parts left to their defaults draw warnings, which do not stop it.
  const std::string command = "localedef -c --no-warnings=ascii -i '" +
                              (sources / "definition").string() + "' -f '" +
                              (sources / "characters").string() + "' '" +
                              (folder / kCommaLocaleName).string() + "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  return std::filesystem::exists(folder / kCommaLocaleName / "LC_NUMERIC");
}

CommaLocale::CommaLocale()
    : previousNumeric_(std::setlocale(LC_NUMERIC, nullptr)), previousGlobal_(std::locale()) {
  if (const char* locpath = std::getenv("LOCPATH")) previousLocpath_ = locpath;
  cLibraryTakesIt_ = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr && CWritesAComma();
  if (!cLibraryTakesIt_ && MakeCommaLocale(folder_.path())) {
    ::setenv("LOCPATH", folder_.path().c_str(), 1);
    cLibraryTakesIt_ = std::setlocale(LC_NUMERIC, kCommaLocaleName) != nullptr && CWritesAComma();
  }
  std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
}

CommaLocale::~CommaLocale() {
  std::locale::global(previousGlobal_);
  std::setlocale(LC_NUMERIC, previousNumeric_.c_str());
  if (previousLocpath_) {
    ::setenv("LOCPATH", previousLocpath_->c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
}

}  // namespace testing_support
