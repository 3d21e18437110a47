// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/check_words.h"

namespace app {
namespace {

constexpr std::string_view kCheck = "--check";
constexpr std::string_view kSeconds = "--seconds";
constexpr std::string_view kPicture = "--picture";
constexpr std::string_view kProfile = "--profile";
constexpr std::string_view kJson = "--json";

// A whole number of seconds within the bounds; nothing for any other text.
std::optional<int> Seconds(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  if (value < CheckOptions::kFewestSeconds || value > CheckOptions::kMostSeconds)
    return std::nullopt;
  return value;
}

}  // namespace

CheckWords::Taken CheckWords::Take(store::CommandWords& words, std::string_view argument) {
  if (argument == kCheck) {
    if (asked_) return Refuse("l'option --check est donnée deux fois.");
    asked_ = true;
    return Taken::kTaken;
  }
  Taken taken = Taken::kNotOurs;
  std::string_view option;
  if (words.Names(kSeconds)) {
    option = kSeconds;
    taken = TakeSeconds(words);
  } else if (words.Names(kPicture)) {
    option = kPicture;
    taken = TakeFile(words, kPicture, options_.picture);
  } else if (words.Names(kProfile)) {
    option = kProfile;
    taken = TakeFile(words, kProfile, options_.profile);
  } else if (argument == kJson) {
    option = kJson;
    taken = options_.json ? Refuse("l'option --json est donnée deux fois.") : Taken::kTaken;
    options_.json = true;
  }
  if (taken == Taken::kTaken && firstOption_.empty()) firstOption_ = option;
  return taken;
}

CheckWords::Taken CheckWords::Refuse(std::string error) {
  error_ = std::move(error);
  return Taken::kRefused;
}

CheckWords::Taken CheckWords::TakeSeconds(store::CommandWords& words) {
  if (secondsGiven_) return Refuse("l'option --seconds est donnée deux fois.");
  const auto value = words.Value(kSeconds);
  const auto seconds = value ? Seconds(*value) : std::nullopt;
  if (!seconds) {
    return Refuse(
        "l'option --seconds attend une durée de mesure en secondes, un nombre entier de " +
        std::to_string(CheckOptions::kFewestSeconds) + " à " +
        std::to_string(CheckOptions::kMostSeconds) +
        (value ? ", pas « " + std::string(*value) + " »." : std::string(".")));
  }
  secondsGiven_ = true;
  options_.seconds = *seconds;
  return Taken::kTaken;
}

CheckWords::Taken CheckWords::TakeFile(store::CommandWords& words, std::string_view option,
                                       std::optional<std::filesystem::path>& file) {
  if (file) return Refuse("l'option " + std::string(option) + " est donnée deux fois.");
  const auto value = words.Value(option);
  if (!value || value->empty())
    return Refuse("l'option " + std::string(option) + " attend un nom de fichier.");
  file = std::filesystem::path(*value);
  return Taken::kTaken;
}

}  // namespace app
