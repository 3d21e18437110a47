// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/command_reader.h"

#include "server/protocol/command_parse.h"

namespace server::protocol {
namespace {

constexpr char kOpen = '<';
constexpr char kClose = '>';

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsText(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte < 0x7F) || IsBlank(c);
}

}  // namespace

void CommandReader::Take(std::string_view bytes, std::vector<Reading>& out) {
  for (const char c : bytes) {
    switch (state_) {
      case State::kBetween: Between(c, out); break;
      case State::kStray:
        if (c == kOpen) {
          Open();
        } else if (IsLineEnd(c)) {
          state_ = State::kBetween;
        }
        break;
      case State::kInside: Inside(c, out); break;
      case State::kSkipping:
        if (c == kClose) state_ = State::kBetween;
        break;
    }
  }
}

void CommandReader::Between(char c, std::vector<Reading>& out) {
  if (c == kOpen) return Open();
  if (IsBlank(c)) return;
  out.emplace_back(std::nullopt);
  state_ = State::kStray;
}

void CommandReader::Open() {
  state_ = State::kInside;
  body_.clear();
  length_ = 1;
}

void CommandReader::Inside(char c, std::vector<Reading>& out) {
  ++length_;
  if (c == kClose) {
    out.push_back(ParseCommand(body_));
    body_.clear();
    state_ = State::kBetween;
    return;
  }
  if (c == kOpen) {
    out.emplace_back(std::nullopt);
    return Open();
  }
  if (!IsText(c) || length_ >= kLongestCommand) {
    out.emplace_back(std::nullopt);
    body_.clear();
    state_ = State::kSkipping;
    return;
  }
  body_.push_back(c);
}

}  // namespace server::protocol
