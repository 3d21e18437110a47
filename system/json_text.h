// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace sys {

// The one writer of the JSON the program and its tools print for scripts
// (the machine check, quendra-decode, quendra-cv). Its numbers never follow
// a locale: once Qt is up the C library formats numbers the user's way (a
// decimal comma in a French session), and a stream may carry a locale that
// groups digits; JSON wants plain digits and a decimal point.

// A JSON string literal of UTF-8 text: quotes and backslashes escaped, and
// every control character as \u00XX.
std::string JsonString(std::string_view text);

// A number: a whole one without a decimal point, otherwise up to six
// fractional digits without trailing zeros; null for one that is not
// finite, which JSON cannot write.
std::string JsonNumber(double value);

// A whole number, digits alone.
template <std::integral Integer>
requires(!std::same_as<Integer, bool>) std::string JsonWhole(Integer value) {
  char text[24];
  return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// [a,b,c]: each item as `write` makes it, JSON text already.
template <typename Items, typename Write>
std::string JsonList(const Items& items, Write write) {
  std::string text = "[";
  for (const auto& item : items) {
    if (text.size() > 1) text += ',';
    text += write(item);
  }
  return text + "]";
}

// An object, built field by field in the order given: {"name":value,...}.
class JsonObject {
 public:
  // A field whose value is JSON text already: a list, another object, null.
  JsonObject& Raw(std::string_view name, std::string_view json);

  JsonObject& Text(std::string_view name, std::string_view value) {
    return Raw(name, JsonString(value));
  }
  JsonObject& Number(std::string_view name, double value) { return Raw(name, JsonNumber(value)); }
  template <std::integral Integer>
  requires(!std::same_as<Integer, bool>) JsonObject& Whole(std::string_view name, Integer value) {
    return Raw(name, JsonWhole(value));
  }
  JsonObject& Flag(std::string_view name, bool value) {
    return Raw(name, value ? "true" : "false");
  }
  JsonObject& Null(std::string_view name) { return Raw(name, "null"); }

  // The value, or null without one.
  template <std::integral Integer>
  JsonObject& MaybeWhole(std::string_view name, const std::optional<Integer>& value) {
    return value ? Whole(name, *value) : Null(name);
  }
  JsonObject& MaybeFlag(std::string_view name, const std::optional<bool>& value) {
    return value ? Flag(name, *value) : Null(name);
  }
  JsonObject& MaybeText(std::string_view name, const std::optional<std::string>& value) {
    return value ? Text(name, *value) : Null(name);
  }

  // The object's text, {} without fields.
  std::string Json() const { return text_ + "}"; }
  // The same as one line of JSON Lines.
  std::string Line() const { return Json() + "\n"; }

 private:
  std::string text_ = "{";
};

}  // namespace sys
