// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The CVs `dump` reads, in order: the address, the motor's curve and
// rates, version and maker, the long address, the consist, the
// configuration.
inline constexpr std::array<int, 12> kDumpCvs{1, 2, 3, 4, 5, 6, 7, 8, 17, 18, 19, 29};

// The maker's name for the few NMRA manufacturer numbers (CV 8) most met
// on European and American layouts; nothing for the others, which are
// shown by their number alone.
std::optional<std::string> MakerName(int id);

// One line of what the CVs say about the decoder as a whole.
struct SummaryItem {
  std::string label;  // "adresse en usage"
  std::string text;   // "1234 (longue, CV 17 et 18)"
};

// What the decoder's CVs mean, from those that were read: each meaning
// takes what the other CVs say when they are there (the address in use
// needs CV 29, the long address CV 17 and 18).
class DecoderCvs {
 public:
  void Set(int cv, std::uint8_t value) { values_[cv] = value; }
  std::optional<std::uint8_t> Get(int cv) const;

  // "adresse courte, en usage"
  std::string Meaning(int cv) const;
  // The address in use, the direction, the speed steps and the maker, each
  // when the CVs it needs were read.
  std::vector<SummaryItem> Summary() const;

  // The address the decoder drives by, and whether it is the long one.
  std::optional<int> AddressInUse() const;
  std::optional<bool> LongAddressInUse() const;
  std::optional<int> LongAddress() const;
  // A bit of CV 29 (track/cv_numbers.h), when it was read.
  std::optional<bool> ConfigBit(int bit) const;

 private:
  std::map<int, std::uint8_t> values_;
};

}  // namespace tools
