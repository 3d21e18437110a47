// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/decode/vcd_reader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "system/file_error.h"
#include "system/french_numbers.h"
#include "system/number_text.h"

namespace track::decode {
namespace {

// Times are kept in picoseconds on 64 bits.
constexpr const char* kTooLate = "temps trop grand (au-delà de 2^63 ps, environ 106 jours)";

bool IsLevelChar(char c) {
  switch (c) {
    case '0':
    case '1':
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
    case 'u':
    case 'U':
    case 'w':
    case 'W':
    case 'l':
    case 'L':
    case 'h':
    case 'H':
    case '-': return true;
    default: return false;
  }
}

// The text of one bit of a vector value: VCD fills the bits left of the
// text with 0, or with x or z when the text begins with one of them.
char BitOfVector(std::string_view bits, int bit) {
  if (bits.empty()) return '0';
  if (static_cast<std::size_t>(bit) < bits.size())
    return bits[bits.size() - 1 - static_cast<std::size_t>(bit)];
  const char first = bits.front();
  return (first == 'x' || first == 'X' || first == 'z' || first == 'Z') ? first : '0';
}

bool IsHigh(char level) { return level == '1' || level == 'h' || level == 'H'; }

// "data[3]" → "data" and 3; "D0" → "D0" and -1.
std::string_view SplitIndex(std::string_view name, int& index) {
  index = -1;
  const auto open = name.rfind('[');
  if (open == std::string_view::npos || open == 0 || name.back() != ']') return name;
  const auto value = sys::WholeNumber(name.substr(open + 1, name.size() - open - 2));
  if (!value || *value > 1'000'000) return name;
  index = *value;
  return name.substr(0, open);
}

}  // namespace

VcdReader::VcdReader(std::istream& in) : tokens_(in), header_(ReadVcdHeader(tokens_)) {}

bool VcdReader::Follow(std::string_view name, int line, std::string_view option) {
  int index = -1;
  const std::string_view base = SplitIndex(name, index);
  for (const auto& variable : header_.variables) {
    const bool named = variable.reference == base || variable.path == base;
    if (!named) continue;
    int bit = 0;
    if (index < 0) {
      if (variable.width > 1) {
        const std::string how = option.empty() ? "" : " avec " + std::string(option);
        const std::string example =
            (option.empty() ? "" : std::string(option) + " ") + std::string(name) + "[0]";
        throw TraceError("le fil « " + std::string(name) + " » a " +
                         std::to_string(variable.width) + " bits : choisissez-en un" + how +
                         ", par exemple « " + example + " »");
      }
    } else if (variable.width > 1) {
      const int low = std::min(variable.left, variable.right);
      const int high = std::max(variable.left, variable.right);
      if (index < low || index > high) continue;
      // In 64 bits: a vector declared [2147483647:-2147483648] spans more
      // bits than an int counts. Any bit past the longest value text reads
      // as the fill of the text's left end.
      const long long distance = std::llabs(static_cast<long long>(index) - variable.right);
      bit = static_cast<int>(std::min<long long>(distance, std::numeric_limits<int>::max()));
    } else if (!variable.hasIndex || variable.left != index) {
      continue;
    }
    const Target target{static_cast<std::uint8_t>(1u << line), bit};
    const auto& id = variable.id;
    if (id.size() == 1 && static_cast<unsigned char>(id[0]) < shortIds_.size()) {
      shortIds_[static_cast<unsigned char>(id[0])].push_back(target);
    } else {
      longIds_[id].push_back(target);
    }
    return true;
  }
  return false;
}

bool VcdReader::Next(LevelStep& step) {
  std::string_view token;
  while (tokens_.Next(token)) {
    if (token[0] == '#') {
      const std::int64_t ticks = ParseTicks(token);
      const auto& scale = header_.timescale;
      const Picoseconds time = ticks * scale.numerator / scale.denominator;
      if (time < now_) {
        throw Malformed("le temps recule, de " + InFileUnit(nowTicks_) + " à " + InFileUnit(ticks));
      }
      const Picoseconds at = now_;
      now_ = end_ = time;
      nowTicks_ = ticks;
      if (defined_ && levels_ != reported_) {
        step = {at, levels_};
        reported_ = levels_;
        return true;
      }
    } else if (token[0] == '$') {
      SkipCommand(token);
    } else {
      ApplyValue(token);
    }
  }
  if (defined_ && levels_ != reported_) {
    step = {now_, levels_};
    reported_ = levels_;
    return true;
  }
  return false;
}

std::int64_t VcdReader::ParseTicks(std::string_view token) const {
  constexpr auto kMax = std::numeric_limits<Picoseconds>::max();
  if (token.size() < 2) throw Malformed("« # » sans temps");
  Picoseconds ticks = 0;
  for (const char c : token.substr(1)) {
    if (c < '0' || c > '9') throw Malformed("« " + sys::Printable(token) + " » n'est pas un temps");
    const int digit = c - '0';
    if (ticks > (kMax - digit) / 10) throw Malformed(kTooLate);
    ticks = ticks * 10 + digit;
  }
  if (ticks > kMax / header_.timescale.numerator) throw Malformed(kTooLate);
  return ticks;
}

// A time of the file in the unit of its $timescale, as a person reads it:
// "100 000 ns". No overflow: count ≤ numerator, and ParseTicks kept
// ticks × numerator within 64 bits.
std::string VcdReader::InFileUnit(std::int64_t ticks) const {
  const auto& scale = header_.timescale;
  return sys::FrenchWhole(ticks * scale.count) + " " + (scale.unit == "us" ? "µs" : scale.unit);
}

// Between the values: $dumpvars and its kin only frame values, which count
// like any other; a $comment, or any other block, is skipped whole.
void VcdReader::SkipCommand(std::string_view token) {
  if (token == "$dumpvars" || token == "$dumpall" || token == "$dumpon" || token == "$dumpoff" ||
      token == "$end") {
    return;
  }
  const std::string keyword(token);
  std::string_view word;
  while (tokens_.Next(word)) {
    if (word == "$end") return;
  }
  throw Malformed("le bloc " + sys::Printable(keyword) + " n'a pas de $end");
}

void VcdReader::ApplyValue(std::string_view token) {
  const char kind = token[0];
  std::string_view id;
  bool scalar = false;
  if (IsLevelChar(kind)) {
    scalar = true;
    id = token.size() > 1 ? token.substr(1) : NextWord("l'identifiant d'une valeur");
  } else if (kind == 'b' || kind == 'B') {
    bits_.assign(token.substr(1));  // kept: the next word may refill the block under `token`
    id = NextWord("l'identifiant d'une valeur");
  } else if (kind == 'r' || kind == 'R' || kind == 's' || kind == 'S') {
    NextWord("l'identifiant d'une valeur");  // a real or a text is no logic level
    return;
  } else {
    throw Malformed("« " + sys::Printable(token) + " » n'est ni un temps ni une valeur");
  }
  const auto* targets = TargetsOf(id);
  if (targets == nullptr) return;
  for (const auto& target : *targets) {
    const bool high = scalar ? IsHigh(kind) : IsHigh(BitOfVector(bits_, target.bit));
    levels_ = static_cast<std::uint8_t>(high ? (levels_ | target.lineMask)
                                             : (levels_ & ~target.lineMask));
  }
  defined_ = true;
}

std::string_view VcdReader::NextWord(const char* what) {
  std::string_view word;
  if (!tokens_.Next(word)) throw Malformed(std::string("la trace s'arrête avant ") + what);
  return word;
}

const std::vector<VcdReader::Target>* VcdReader::TargetsOf(std::string_view id) const {
  if (id.size() == 1) {
    const auto code = static_cast<unsigned char>(id[0]);
    if (code < shortIds_.size()) return shortIds_[code].empty() ? nullptr : &shortIds_[code];
  }
  if (longIds_.empty()) return nullptr;
  const auto found = longIds_.find(std::string(id));
  return found == longIds_.end() ? nullptr : &found->second;
}

TraceError VcdReader::Malformed(const std::string& what) const {
  return TraceError("ligne " + std::to_string(tokens_.line()) + " : " + what);
}

}  // namespace track::decode
