// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sys {

// Numbers as the program's French texts write them: from four digits on,
// groups of three parted by a narrow no-break space (9 900, 12 000), and a
// decimal comma (57,5). The data files, JSON and the lines the window
// prints with a label ("q1= 2300") keep plain digits instead.
std::string FrenchWhole(long long value);
std::string FrenchDecimal(double value, int fractionalDigits);

// U+202F, the narrow no-break space between groups of digits.
inline constexpr char kNarrowSpace[] = "\u202f";

}  // namespace sys
