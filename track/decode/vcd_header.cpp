// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/vcd_header.h"

#include <stdexcept>
#include <string_view>

#include "system/file_error.h"
#include "system/french_numbers.h"
#include "system/number_text.h"
#include "track/decode/vcd_limits.h"

namespace track::decode {
namespace {

TraceError Malformed(const VcdTokens& tokens, const std::string& what) {
  return TraceError("ligne " + std::to_string(tokens.line()) + " : " + what);
}

// The words of a block up to its $end, without it.
std::vector<std::string> ReadBlock(VcdTokens& tokens, std::string_view keyword) {
  std::vector<std::string> words;
  std::string_view token;
  while (tokens.Next(token)) {
    if (token == "$end") return words;
    if (words.size() == kMostDeclarationWords) {
      throw Malformed(tokens, "le bloc " + sys::Printable(keyword) + " a plus de " +
                                  std::to_string(kMostDeclarationWords) + " mots");
    }
    words.emplace_back(token);
  }
  throw Malformed(tokens, "le bloc " + sys::Printable(keyword) + " n'a pas de $end");
}

void CheckHeaderLength(const VcdTokens& tokens) {
  if (tokens.offset() > kLongestHeader) {
    throw Malformed(tokens, "les déclarations dépassent " +
                                std::to_string(kLongestHeader / (1024 * 1024)) +
                                " Mio sans $enddefinitions");
  }
}

void CheckName(const VcdTokens& tokens, const std::string& name, const char* what) {
  if (name.size() > kLongestName) {
    throw Malformed(tokens, std::string(what) + " de plus de " + sys::FrenchWhole(kLongestName) +
                                " caractères");
  }
}

void SkipBlock(VcdTokens& tokens, std::string_view keyword) {
  std::string_view token;
  while (tokens.Next(token)) {
    if (token == "$end") return;
    CheckHeaderLength(tokens);
  }
  throw Malformed(tokens, "le bloc " + sys::Printable(keyword) + " n'a pas de $end");
}

bool ParseWhole(std::string_view text, int& value) {
  const auto read = sys::SignedWholeNumber(text);
  if (read) value = *read;
  return read.has_value();
}

// "[7:0]" or "[3]", alone or at the end of a reference.
bool ParseIndex(std::string_view text, VcdVariable& variable) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  const std::string_view inside = text.substr(1, text.size() - 2);
  const auto colon = inside.find(':');
  if (colon == std::string_view::npos) {
    if (!ParseWhole(inside, variable.left)) return false;
    variable.right = variable.left;
  } else if (!ParseWhole(inside.substr(0, colon), variable.left) ||
             !ParseWhole(inside.substr(colon + 1), variable.right)) {
    return false;
  }
  variable.hasIndex = true;
  return true;
}

VcdVariable ParseVariable(const VcdTokens& tokens, const std::vector<std::string>& words,
                          const std::string& scopePath) {
  // $var type size id reference [index] $end
  VcdVariable variable;
  if (words.size() < 4 || !ParseWhole(words[1], variable.width) || variable.width < 1) {
    throw Malformed(tokens, "déclaration $var incomplète");
  }
  variable.id = words[2];
  variable.reference = words[3];
  CheckName(tokens, variable.id, "un identifiant");
  CheckName(tokens, variable.reference, "un nom de fil");
  const auto bracket = variable.reference.find('[');
  if (words.size() >= 5) {
    ParseIndex(words[4], variable);
  } else if (bracket != std::string::npos && bracket > 0 &&
             ParseIndex(std::string_view(variable.reference).substr(bracket), variable)) {
    variable.reference.resize(bracket);
  }
  variable.path = scopePath + variable.reference;
  if (variable.path.size() > kLongestPath) {
    throw Malformed(tokens, "un nom de fil avec ses portées de plus de " +
                                sys::FrenchWhole(kLongestPath) + " caractères");
  }
  return variable;
}

}  // namespace

Timescale ParseTimescale(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  int count = 0;
  const std::string_view unit = std::string_view(text).substr(digits);
  if (!ParseWhole(std::string_view(text).substr(0, digits), count) || count < 1 || count > 1000) {
    throw TraceError("échelle de temps « " + sys::Printable(text) + " » illisible");
  }
  struct Unit {
    std::string_view name;
    std::int64_t picoseconds;
  };
  constexpr Unit kUnits[] = {
      {"s", 1'000'000'000'000}, {"ms", 1'000'000'000}, {"us", 1'000'000}, {"ns", 1'000}, {"ps", 1}};
  for (const auto& known : kUnits) {
    if (unit == known.name) return {count * known.picoseconds, 1, count, std::string(unit)};
  }
  if (unit == "fs") return {count, 1000, count, "fs"};
  throw TraceError("unité de temps « " + sys::Printable(unit) + " » inconnue");
}

VcdHeader ReadVcdHeader(VcdTokens& tokens) {
  VcdHeader header;
  std::string scopePath;                 // "top.port." inside both scopes
  std::vector<std::size_t> scopeStarts;  // where each open scope begins in it
  std::string_view token;
  if (!tokens.Next(token)) throw TraceError("le fichier est vide, ce n'est pas une trace VCD");
  if (!token.starts_with('$')) {
    throw TraceError("ce n'est pas une trace VCD, elle commence par « " + sys::Printable(token) +
                     " » au lieu de ses déclarations ($timescale, $var…)");
  }
  do {
    CheckHeaderLength(tokens);
    if (token == "$enddefinitions") {
      SkipBlock(tokens, token);
      return header;
    }
    const std::string keyword(token);
    if (keyword == "$timescale") {
      std::string text;
      for (const auto& word : ReadBlock(tokens, keyword)) text += word;
      header.timescale = ParseTimescale(text);
    } else if (keyword == "$scope") {
      const auto words = ReadBlock(tokens, keyword);
      scopeStarts.push_back(scopePath.size());
      scopePath += (words.empty() ? std::string() : words.back()) + ".";
      if (scopePath.size() > kLongestPath) {
        throw Malformed(tokens, "des portées imbriquées de plus de " +
                                    sys::FrenchWhole(kLongestPath) + " caractères");
      }
    } else if (keyword == "$upscope") {
      SkipBlock(tokens, keyword);
      if (!scopeStarts.empty()) {
        scopePath.resize(scopeStarts.back());
        scopeStarts.pop_back();
      }
    } else if (keyword == "$var") {
      if (header.variables.size() == kMostVariables) {
        throw Malformed(tokens, "plus de " + sys::FrenchWhole(kMostVariables) + " fils déclarés");
      }
      header.variables.push_back(ParseVariable(tokens, ReadBlock(tokens, keyword), scopePath));
    } else if (keyword.starts_with('$')) {
      SkipBlock(tokens, keyword);  // $date, $version, $comment and the like
    } else {
      throw Malformed(tokens, "« " + sys::Printable(keyword) + " » avant la fin des déclarations");
    }
  } while (tokens.Next(token));
  throw TraceError("pas de $enddefinitions : ce n'est pas une trace VCD complète");
}

}  // namespace track::decode
