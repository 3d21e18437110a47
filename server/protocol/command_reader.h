// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/command.h"

namespace server::protocol {

// The longest command taken, from its `<` to its `>` both included.
inline constexpr std::size_t kLongestCommand = 256;

// What one piece of a client's bytes made: a command, or something refused
// (answered <X>).
using Reading = std::optional<Command>;

// One client's bytes into commands, as they come: a command may arrive in
// pieces, several in one piece. Blanks, CR and LF between commands are
// taken and mean nothing. Refused, once each:
// - a command the parser does not take (unknown, or a word out of range);
// - a command longer than kLongestCommand, all of it up to its `>`;
// - a command holding a byte that is neither printable ASCII nor a blank;
// - anything else outside a command (stray text or binary bytes), up to
//   the next `<` or the end of its line;
// - a command left unfinished where a new `<` begins.
// It keeps no more than kLongestCommand bytes of a command unfinished.
class CommandReader {
 public:
  // Appends to `out`, in order, what the bytes finished.
  void Take(std::string_view bytes, std::vector<Reading>& out);

  // Bytes of an unfinished command kept for the next piece.
  std::size_t pending() const { return body_.size(); }

 private:
  enum class State {
    kBetween,   // between commands
    kStray,     // in something refused outside a command, up to `<` or a line's end
    kInside,    // inside a command, its body kept
    kSkipping,  // inside a command already refused, up to its `>`
  };

  void Between(char c, std::vector<Reading>& out);
  void Inside(char c, std::vector<Reading>& out);
  void Open();

  State state_ = State::kBetween;
  std::string body_;
  std::size_t length_ = 0;  // of the command under way, its `<` included
};

}  // namespace server::protocol
