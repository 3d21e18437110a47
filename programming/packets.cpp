// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/packets.h"

#include "dcc/cells.h"
#include "store/address.h"

namespace programming {

BitCells NewAddressCellsFor(std::int16_t address) { return store::SplitAddress(address); }

BitCells WriteCheckCellsFor(const BitCells& newAddressCells) {
  return dcc::XorCells({WriteInstructionCells, WriteCvCells, newAddressCells});
}

}  // namespace programming
