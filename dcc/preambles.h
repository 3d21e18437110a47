// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dcc {

// The preamble of every packet but those of service mode, which want a
// longer one: 18 one-bits, more than the 14 a command station must send.
inline constexpr int kPreambleBits = 18;

}  // namespace dcc
