// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "system/file_error.h"

namespace sys {

// The words of a command line, taken one at a time, with the two ways of
// giving an option its value: "--name value" and "--name=value". Both the
// program and its tools read their options through it; what each option
// means, and what a mistake is called, stays with them.
class CommandWords {
 public:
  explicit CommandWords(std::span<const std::string_view> words) : words_(words) {}

  bool Done() const { return next_ >= words_.size(); }

  // The next word, which becomes the word in hand.
  std::string_view Take() { return current_ = words_[next_++]; }

  std::string_view Current() const { return current_; }

  // The word after the one in hand, left where it is; nothing at the end.
  std::optional<std::string_view> Peek() const {
    if (Done()) return std::nullopt;
    return words_[next_];
  }

  // Whether the word in hand is `option`, alone or followed by "=value".
  bool Names(std::string_view option) const {
    return current_ == option || (current_.starts_with(option) && current_.size() > option.size() &&
                                  current_[option.size()] == '=');
  }

  // The value of the option in hand: what follows its "=", or else the next
  // word, which is then taken too; nothing when the line ends first.
  std::optional<std::string_view> Value(std::string_view option) {
    if (current_.size() > option.size()) return current_.substr(option.size() + 1);
    if (Done()) return std::nullopt;
    return words_[next_++];
  }

 private:
  std::span<const std::string_view> words_;
  std::size_t next_ = 0;
  std::string_view current_;
};

// One line of a table of options: the option's name, whether a value
// follows it, and what taking it does to the reader that holds the table.
template <class Reader>
struct OptionRow {
  std::string_view name;
  bool takesValue;
  void (Reader::*take)(CommandWords& words);
};

// Takes the word in hand with the line of `rows` that names it, value and
// all; false when no line does. An option without a value is named by
// itself alone, so "--json=1" is no "--json".
template <class Reader, std::size_t N>
bool TakeOption(Reader& reader, const OptionRow<Reader> (&rows)[N], CommandWords& words) {
  for (const OptionRow<Reader>& row : rows) {
    if (row.takesValue ? words.Names(row.name) : words.Current() == row.name) {
      (reader.*row.take)(words);
      return true;
    }
  }
  return false;
}

// Refuses the command line: `why` says it to the user, in French, as a
// sentence of its own.
[[noreturn]] inline void Refuse(const std::string& why) { throw InputError(why); }

// Refuses `option` when it was `given` already: each option is said once,
// so that a line that says two things does not mean the last one.
inline void Once(bool given, std::string_view option) {
  if (given) Refuse("l'option " + std::string(option) + " est donnée deux fois.");
}

}  // namespace sys
