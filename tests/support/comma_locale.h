// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <locale>
#include <optional>
#include <string>

#include "tests/support/temp_folder.h"

namespace testing_support {

// The name of the locale MakeCommaLocale makes.
inline constexpr char kCommaLocaleName[] = "virgule_TEST";

// Makes in `folder`, for LOCPATH, a locale whose numbers have a decimal
// comma and groups of three parted by a space, as a French desktop has
// them: from its own definition, so that it needs only glibc's localedef,
// not the locales of the machine. False when localedef could not make it.
bool MakeCommaLocale(const std::filesystem::path& folder);

// For the life of the object, numbers written the French way, as a French
// session has them once Qt is up:
// - by the C library (LC_NUMERIC): fr_FR.UTF-8 when the machine has it,
//   else the locale above;
// - by a C++ stream made meanwhile (the global locale): a decimal comma and
//   groups of three parted by a dot.
// Both are put back as they were at the end.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  // Whether the C library writes a decimal comma now.
  bool cLibraryTakesIt() const { return cLibraryTakesIt_; }

 private:
  TempFolder folder_;
  std::string previousNumeric_;
  std::optional<std::string> previousLocpath_;
  std::locale previousGlobal_;
  bool cLibraryTakesIt_ = false;
};

}  // namespace testing_support
