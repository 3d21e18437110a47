// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/command_words.h"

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
  enum class Taken { kNotOurs, kTaken, kRefused };

  // Takes the word in hand, with its value, when it is --check or one of
  // its options; when it is refused, error() says why.
  Taken Take(store::CommandWords& words, std::string_view argument);

  bool asked() const { return asked_; }
  // The first of --check's options given, to name when --check is not.
  std::string_view firstOption() const { return firstOption_; }
  const CheckOptions& options() const { return options_; }
  const std::string& error() const { return error_; }

 private:
  Taken Refuse(std::string error);
  Taken TakeSeconds(store::CommandWords& words);
  Taken TakeFile(store::CommandWords& words, std::string_view option,
                 std::optional<std::filesystem::path>& file);

  bool asked_ = false;
  bool secondsGiven_ = false;
  std::string_view firstOption_;
  CheckOptions options_;
  std::string error_;
};

}  // namespace app
