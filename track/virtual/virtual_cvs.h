// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "dcc/cv_numbers.h"

namespace track {

// The CVs of the virtual decoder, 1 to 1024, with the values a new decoder
// comes with: CV 1 = 3, CV 7 its version, CV 8 = 13 (the NMRA's number for
// home-made decoders), CV 17 and 18 the long address 3, CV 29 = 6 (28 speed
// steps, DC allowed, the short address in use); the ones it does not use
// hold 0. As a real decoder, it keeps CV 7 and CV 8 from being written,
// except that writing 8 to CV 8 puts every CV back to its factory value.
class VirtualCvs {
 public:
  explicit VirtualCvs(int shortAddress = kFactoryShortAddress);

  // 0 for a number outside 1 to 1024.
  std::uint8_t Get(int cv) const;
  // Whether the decoder took the value.
  bool Write(int cv, std::uint8_t value);

  bool LongAddressInUse() const;
  // CV 1, or the long address of CV 17 and 18 when CV 29 selects it.
  int AddressInUse() const;

  static constexpr int kFactoryShortAddress = 3;
  static constexpr std::uint8_t kVersion = 12;
  static constexpr std::uint8_t kMaker = 13;

 private:
  void FactoryValues();

  std::array<std::uint8_t, dcc::kHighestCv> values_{};
};

}  // namespace track
