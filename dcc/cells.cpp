// SPDX-License-Identifier: GPL-3.0-or-later
#include "dcc/cells.h"

namespace dcc {

BitCells XorCells(std::initializer_list<BitCells> bytes) {
  BitCells result{};
  for (const BitCells& byte : bytes) {
    for (std::size_t i = 0; i < result.size(); ++i) {
      result[i] = static_cast<std::int16_t>(result[i] ^ byte[i]);
    }
  }
  return result;
}

}  // namespace dcc
