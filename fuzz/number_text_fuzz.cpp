// SPDX-License-Identifier: GPL-3.0-or-later
// Typed text and file lines: every input either converts to a number in
// range or is refused, and a number converts back to itself.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const sys::Int16Result whole = sys::ParseInt16(text);
  if (whole.status == sys::NumberStatus::kOk) {
    const auto again = sys::ParseInt16(std::to_string(whole.value));
    if (again.status != sys::NumberStatus::kOk || again.value != whole.value) std::abort();
  } else if (whole.value != 0) {
    std::abort();
  }

  // Nothing accepted as a 16-bit number may be refused as a decimal, and a
  // decimal's printed form reads back.
  if (const auto count = sys::ParseDecimal(text)) {
    if (!sys::ParseDecimal(sys::FormatNumber(*count))) std::abort();
  } else if (whole.status == sys::NumberStatus::kOk) {
    std::abort();
  }
  return 0;
}
