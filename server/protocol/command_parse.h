// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

#include "server/protocol/command.h"

namespace server::protocol {

// The command written between a `<` and its `>`: the opcode, one
// character, then words apart by blanks (the first may follow the opcode
// straight away, as in <t3 50 1>). Nothing when the opcode is unknown,
// when a word is not what the command takes at its place, or a number is
// beyond what the track takes: a cab 1 to 10239, a CV 1 to 1024, a value
// 0 to 255, a bit 0 to 7, a function 0 to 28, a speed -1 to 126.
std::optional<Command> ParseCommand(std::string_view body);

}  // namespace server::protocol
