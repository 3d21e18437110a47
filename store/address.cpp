// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/address.h"

#include <cmath>

namespace store {

dcc::BitCells SplitAddress(std::int16_t address) {
  dcc::BitCells cells{};
  double rest = address;
  for (const int index : {4, 5, 6}) {
    const double weight = 1 << (7 - index);
    const double cell = std::floor(rest / weight);
    cells[index] = static_cast<std::int16_t>(cell);
    if (cell == 1) rest -= weight;
  }
  cells[7] = static_cast<std::int16_t>(rest);
  return cells;
}

std::optional<std::int16_t> JoinAddress(const dcc::BitCells& cells) {
  const long sum = cells[7] + 2L * cells[6] + 4L * cells[5] + 8L * cells[4];
  if (sum < INT16_MIN || sum > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(sum);
}

}  // namespace store
