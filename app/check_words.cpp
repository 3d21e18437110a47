// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/check_words.h"

#include "system/file_error.h"
#include "system/number_text.h"

namespace app {
namespace {

constexpr std::string_view kCheck = "--check";
constexpr std::string_view kSeconds = "--seconds";
constexpr std::string_view kPicture = "--picture";
constexpr std::string_view kProfile = "--profile";
constexpr std::string_view kJson = "--json";

using sys::Once;

// A whole number of seconds within the bounds; nothing for any other text.
std::optional<int> Seconds(std::string_view text) {
  const auto value = sys::WholeNumber(text);
  if (!value || *value < CheckOptions::kFewestSeconds || *value > CheckOptions::kMostSeconds)
    return std::nullopt;
  return value;
}

}  // namespace

const sys::OptionRow<CheckWords> CheckWords::kOptions[] = {
    {kCheck, false, &CheckWords::TakeCheck},    {kSeconds, true, &CheckWords::TakeSeconds},
    {kPicture, true, &CheckWords::TakePicture}, {kProfile, true, &CheckWords::TakeProfile},
    {kJson, false, &CheckWords::TakeJson},
};

bool CheckWords::Take(sys::CommandWords& words) {
  const std::string_view word = words.Current();
  if (!sys::TakeOption(*this, kOptions, words)) return false;
  if (word != kCheck && firstOption_.empty()) firstOption_ = word.substr(0, word.find('='));
  return true;
}

void CheckWords::TakeCheck(sys::CommandWords&) {
  Once(asked_, kCheck);
  asked_ = true;
}

void CheckWords::TakeSeconds(sys::CommandWords& words) {
  Once(secondsGiven_, kSeconds);
  const auto value = words.Value(kSeconds);
  const auto seconds = value ? Seconds(*value) : std::nullopt;
  if (!seconds) {
    throw sys::InputError(
        "l'option --seconds attend une durée de mesure en secondes, un nombre entier de " +
        std::to_string(CheckOptions::kFewestSeconds) + " à " +
        std::to_string(CheckOptions::kMostSeconds) +
        (value ? ", pas « " + std::string(*value) + " »." : std::string(".")));
  }
  secondsGiven_ = true;
  options_.seconds = *seconds;
}

void CheckWords::TakePicture(sys::CommandWords& words) { TakeFile(words, options_.picture); }

void CheckWords::TakeProfile(sys::CommandWords& words) { TakeFile(words, options_.profile); }

void CheckWords::TakeJson(sys::CommandWords&) {
  Once(options_.json, kJson);
  options_.json = true;
}

void CheckWords::TakeFile(sys::CommandWords& words, std::optional<std::filesystem::path>& file) {
  const std::string_view word = words.Current();
  const std::string option(word.substr(0, word.find('=')));
  Once(file.has_value(), option);
  const auto value = words.Value(option);
  if (!value || value->empty())
    throw sys::InputError("l'option " + option + " attend un nom de fichier.");
  file = std::filesystem::path(*value);
}

}  // namespace app
