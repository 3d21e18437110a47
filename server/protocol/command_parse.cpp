// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/command_parse.h"

#include <array>
#include <cstddef>

#include "system/number_text.h"

namespace server::protocol {
namespace {

constexpr std::size_t kMostWords = 6;

// The longest number a word may write: more digits are refused before
// they can overflow.
constexpr std::size_t kLongestNumber = 7;

// The instruction bytes of the function groups <f> takes.
constexpr int kGroupOneFirst = 0b1000'0000;
constexpr int kGroupTwoLast = 0b1011'1111;
constexpr int kF13ToF20 = 0b1101'1110;
constexpr int kF21ToF28 = 0b1101'1111;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words after the opcode; nothing when there are more than any
// command takes.
struct Words {
  std::array<std::string_view, kMostWords> word{};
  std::size_t count = 0;

  std::string_view operator[](std::size_t i) const { return word[i]; }
};

std::optional<Words> Split(std::string_view text) {
  Words words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    if (words.count == kMostWords) return std::nullopt;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    words.word[words.count++] = text.substr(start, i - start);
  }
  return words;
}

std::optional<int> Number(std::string_view word, int lowest, int highest) {
  if (word.size() > kLongestNumber) return std::nullopt;
  const auto value = sys::SignedWholeNumber<int>(word);
  if (!value || *value < lowest || *value > highest) return std::nullopt;
  return value;
}

std::optional<int> Cab(std::string_view word) { return Number(word, kLowestCab, kHighestCab); }
std::optional<int> Cv(std::string_view word) { return Number(word, kLowestCv, kHighestCv); }
std::optional<int> Value(std::string_view word) { return Number(word, 0, kHighestValue); }
std::optional<int> Bit(std::string_view word) { return Number(word, 0, kHighestBit); }
std::optional<int> Tag(std::string_view word) { return Number(word, 0, kHighestTag); }
std::optional<bool> OnOff(std::string_view word) {
  const auto value = Number(word, 0, 1);
  if (!value) return std::nullopt;
  return *value == 1;
}

// Each command of the opcode, by its words; nothing for a word that is
// not right.
std::optional<Command> ParsePower(bool on, const Words& w) {
  if (w.count == 0) return Power{on, PowerTarget::kAll};
  if (w.count != 1) return std::nullopt;
  if (w[0] == "MAIN") return Power{on, PowerTarget::kMain};
  if (w[0] == "PROG") return Power{on, PowerTarget::kProgramming};
  if (w[0] == "JOIN" && on) return Power{on, PowerTarget::kJoin};
  return std::nullopt;
}

std::optional<Command> ParseThrottle(const Words& w) {
  if (w.count == 1) {
    const auto cab = Cab(w[0]);
    if (!cab) return std::nullopt;
    return AskCab{*cab};
  }
  if (w.count != 3 && w.count != 4) return std::nullopt;
  const std::size_t first = w.count - 3;
  const auto cab = Cab(w[first]);
  const auto speed = Number(w[first + 1], kEmergencyStop, kTopSpeed);
  const auto forward = OnOff(w[first + 2]);
  if (!cab || !speed || !forward) return std::nullopt;
  Throttle throttle{*cab, *speed, *forward, std::nullopt};
  if (w.count == 4) {
    throttle.reg = Tag(w[0]);
    if (!throttle.reg) return std::nullopt;
  }
  return throttle;
}

std::optional<Command> ParseForget(const Words& w) {
  if (w.count == 0) return ForgetCab{};
  const auto cab = w.count == 1 ? Cab(w[0]) : std::nullopt;
  if (!cab) return std::nullopt;
  return ForgetCab{cab};
}

std::optional<Command> ParseFunction(const Words& w) {
  if (w.count != 3) return std::nullopt;
  const auto cab = Cab(w[0]);
  const auto function = Number(w[1], 0, kHighestFunction);
  const auto on = OnOff(w[2]);
  if (!cab || !function || !on) return std::nullopt;
  return SetFunction{*cab, *function, *on};
}

std::optional<Command> ParseFunctionGroup(const Words& w) {
  if (w.count != 2 && w.count != 3) return std::nullopt;
  const auto cab = Cab(w[0]);
  if (!cab) return std::nullopt;
  if (w.count == 2) {
    const auto instruction = Number(w[1], kGroupOneFirst, kGroupTwoLast);
    if (!instruction) return std::nullopt;
    return FunctionGroup{*cab, *instruction, std::nullopt};
  }
  const auto instruction = Number(w[1], kF13ToF20, kF21ToF28);
  const auto data = Value(w[2]);
  if (!instruction || !data) return std::nullopt;
  return FunctionGroup{*cab, *instruction, *data};
}

std::optional<Command> ParseSpeedSteps(const Words& w) {
  if (w.count != 1) return std::nullopt;
  if (w[0] == "SPEED28") return SpeedSteps{28};
  if (w[0] == "SPEED128") return SpeedSteps{128};
  return std::nullopt;
}

std::optional<CallTag> TagAt(const Words& w, std::size_t i) {
  const auto number = Tag(w[i]);
  const auto sub = Tag(w[i + 1]);
  if (!number || !sub) return std::nullopt;
  return CallTag{*number, *sub};
}

std::optional<Command> ParseRead(const Words& w) {
  if (w.count == 0) return ReadAddress{};
  if (w.count != 1 && w.count != 3) return std::nullopt;
  const auto cv = Cv(w[0]);
  if (!cv) return std::nullopt;
  if (w.count == 1) return ReadCv{*cv, std::nullopt};
  const auto tag = TagAt(w, 1);
  if (!tag) return std::nullopt;
  return ReadCv{*cv, tag};
}

std::optional<Command> ParseVerify(const Words& w) {
  const auto cv = w.count == 2 || w.count == 3 ? Cv(w[0]) : std::nullopt;
  if (!cv) return std::nullopt;
  if (w.count == 2) {
    const auto value = Value(w[1]);
    if (!value) return std::nullopt;
    return VerifyCv{*cv, *value};
  }
  const auto bit = Bit(w[1]);
  const auto value = OnOff(w[2]);
  if (!bit || !value) return std::nullopt;
  return VerifyCvBit{*cv, *bit, *value};
}

std::optional<Command> ParseWrite(const Words& w) {
  if (w.count == 1) {
    const auto address = Cab(w[0]);
    if (!address) return std::nullopt;
    return WriteAddress{*address};
  }
  if (w.count != 2 && w.count != 4) return std::nullopt;
  const auto cv = Cv(w[0]);
  const auto value = Value(w[1]);
  if (!cv || !value) return std::nullopt;
  if (w.count == 2) return WriteCv{*cv, *value, std::nullopt};
  const auto tag = TagAt(w, 2);
  if (!tag) return std::nullopt;
  return WriteCv{*cv, *value, tag};
}

std::optional<Command> ParseWriteBit(const Words& w) {
  if (w.count != 3 && w.count != 5) return std::nullopt;
  const auto cv = Cv(w[0]);
  const auto bit = Bit(w[1]);
  const auto value = OnOff(w[2]);
  if (!cv || !bit || !value) return std::nullopt;
  if (w.count == 3) return WriteCvBit{*cv, *bit, *value, std::nullopt};
  const auto tag = TagAt(w, 3);
  if (!tag) return std::nullopt;
  return WriteCvBit{*cv, *bit, *value, tag};
}

std::optional<Command> ParseWriteOnMain(const Words& w) {
  if (w.count != 3) return std::nullopt;
  const auto cab = Cab(w[0]);
  const auto cv = Cv(w[1]);
  const auto value = Value(w[2]);
  if (!cab || !cv || !value) return std::nullopt;
  return WriteOnMain{*cab, *cv, *value};
}

std::optional<Command> ParseWriteBitOnMain(const Words& w) {
  if (w.count != 4) return std::nullopt;
  const auto cab = Cab(w[0]);
  const auto cv = Cv(w[1]);
  const auto bit = Bit(w[2]);
  const auto value = OnOff(w[3]);
  if (!cab || !cv || !bit || !value) return std::nullopt;
  return WriteBitOnMain{*cab, *cv, *bit, *value};
}

std::optional<Command> NoWords(const Words& w, Command command) {
  if (w.count != 0) return std::nullopt;
  return command;
}

}  // namespace

std::optional<Command> ParseCommand(std::string_view body) {
  std::size_t start = 0;
  while (start < body.size() && IsBlank(body[start])) ++start;
  if (start == body.size()) return std::nullopt;
  const char opcode = body[start];
  const auto words = Split(body.substr(start + 1));
  if (!words) return std::nullopt;
  const Words& w = *words;
  switch (opcode) {
    case 's': return NoWords(w, Status{});
    case '#': return NoWords(w, CabCount{});
    case '1': return ParsePower(true, w);
    case '0': return ParsePower(false, w);
    case 't': return ParseThrottle(w);
    case '-': return ParseForget(w);
    case '!': return NoWords(w, StopAll{});
    case 'F': return ParseFunction(w);
    case 'f': return ParseFunctionGroup(w);
    case 'D':
    case 'C': return ParseSpeedSteps(w);
    case 'R': return ParseRead(w);
    case 'V': return ParseVerify(w);
    case 'W': return ParseWrite(w);
    case 'B': return ParseWriteBit(w);
    case 'w': return ParseWriteOnMain(w);
    case 'b': return ParseWriteBitOnMain(w);
    default: return std::nullopt;
  }
}

bool IsProgramming(const Command& command) {
  return std::holds_alternative<ReadAddress>(command) || std::holds_alternative<ReadCv>(command) ||
         std::holds_alternative<VerifyCv>(command) ||
         std::holds_alternative<VerifyCvBit>(command) || std::holds_alternative<WriteCv>(command) ||
         std::holds_alternative<WriteCvBit>(command) ||
         std::holds_alternative<WriteAddress>(command);
}

}  // namespace server::protocol
