// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "track/serial/uart_frame.h"

namespace track::serial {

// The settings of an open tty line. The kernel's termios2, the only way to
// ask for a rate outside the standard table, is declared in a header that
// clashes with the C library's <termios.h>: it is spoken here alone.

// Makes the line raw and ready for the track: 8N1, no output processing, no
// translation of input, no flow control in software or on RTS/CTS, the
// modem inputs not needed to open (CLOCAL), and the modem outputs left
// where the program set them when the line is closed (no HUPCL). Asks for
// `baud` as any rate (BOTHER) and answers the rate the device makes: the
// one the driver reads back, or, for a UART of the 8250 family, whose
// driver reads back the rate asked for, the one its divisor gives.
// Throws PortError naming `device`.
UartRate SetTrackLine(int fd, const std::string& device, int baud);

// The rate of a UART that divides `baudBase` (its clock over 16) by the
// whole divisor nearest to what `baud` needs, as the 8250 driver does:
// 16,457 baud for 17,241 asked of a 16550 at 1.8432 MHz (divisor 7).
UartRate RateOfDivisor(std::int64_t baudBase, int baud);

}  // namespace track::serial
