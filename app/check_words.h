// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "system/command_words.h"

namespace app {

// What --check asks for: how long to record the machine, and where to
// write its picture and its profile.
struct CheckOptions {
  static constexpr int kFewestSeconds = 5;
  static constexpr int kMostSeconds = 600;

  int seconds = 20;
  std::optional<std::filesystem::path> picture;
  std::optional<std::filesystem::path> profile;
  bool json = false;
};

// --check and its options, as the command line gives them.
class CheckWords {
 public:
  // Whether the word in hand in `words` is --check or one of its options;
  // if so, takes its value too. Throws sys::InputError, its message in
  // French, for an option given twice, without its value or with a wrong
  // one.
  bool Take(sys::CommandWords& words);

  bool asked() const { return asked_; }
  // The first of --check's options given, to name when --check is not.
  std::string_view firstOption() const { return firstOption_; }
  const CheckOptions& options() const { return options_; }

 private:
  void TakeCheck(sys::CommandWords& words);
  void TakeSeconds(sys::CommandWords& words);
  void TakePicture(sys::CommandWords& words);
  void TakeProfile(sys::CommandWords& words);
  void TakeJson(sys::CommandWords& words);
  void TakeFile(sys::CommandWords& words, std::optional<std::filesystem::path>& file);

  static const sys::OptionRow<CheckWords> kOptions[5];

  bool asked_ = false;
  bool secondsGiven_ = false;
  std::string_view firstOption_;
  CheckOptions options_;
};

}  // namespace app
