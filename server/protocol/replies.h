// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/protocol/command.h"

namespace server::protocol {

// The replies, each a whole line: `<…>` and a newline, for one write.

inline constexpr std::string_view kRefused = "<X>\n";

// The value a programming reply gives when the decoder did not answer.
inline constexpr int kNoAnswer = -1;

// <p1>, <p0>, <p1 MAIN>, <p0 PROG>, <p1 JOIN>
std::string PowerReply(bool on, PowerTarget target = PowerTarget::kAll);

// The station names itself as the version of the protocol's station whose
// commands it takes, as clients choose their commands by that version:
// <iDCC-EX V-5.0.0 / Quendra / PC / G-0.1.0>, the build part this
// program's own version.
std::string IdentityReply(std::string_view programVersion);

// <# N>: the cabs it can drive at once.
std::string CabCountReply(int cabs);

// The speed of a cab as <l …> gives it: 128 stop, 129 emergency stop, 130
// to 255 speeds 1 to 126 forward; 0, 1 and 2 to 127 the same in reverse.
int SpeedByte(int speed, bool forward);

// <l cab slot speedByte functMap>, functMap bit n the state of Fn.
std::string CabReply(int cab, int slot, int speedByte, std::uint32_t functions);

// <v cv value>, <v cv bit value>
std::string CvReply(int cv, int value);
std::string CvBitReply(int cv, int bit, int value);

// <r cv value> or, for a command that gave its tag, <r n|s|cv value>.
std::string CvWrittenReply(int cv, int value, const std::optional<CallTag>& tag);
std::string CvReadReply(int cv, int value, const CallTag& tag);

// <r0|0|cv bit value>, or <r n|s|cv bit value> with a tag.
std::string CvBitWrittenReply(int cv, int bit, int value, const std::optional<CallTag>& tag);

// <r address>, for <R>; <w address>, for <W address>.
std::string AddressReadReply(int address);
std::string AddressWrittenReply(int address);

}  // namespace server::protocol
