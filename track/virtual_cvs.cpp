// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual_cvs.h"

#include <utility>

namespace track {
namespace {

// CV and value, for those that do not start at 0.
constexpr std::pair<int, std::uint8_t> kFactory[] = {
    {kCvShortAddress, VirtualCvs::kFactoryShortAddress},
    {kCvStartVoltage, 1},
    {kCvAcceleration, 4},
    {kCvDeceleration, 4},
    {kCvTopVoltage, 255},
    {kCvMidVoltage, 128},
    {kCvVersion, VirtualCvs::kVersion},
    {kCvMaker, VirtualCvs::kMaker},
    {kCvLongAddressHigh, kLongAddressMark},
    {kCvLongAddressLow, 3},
    {kCvConfiguration, (1 << kConfigSpeedSteps) | (1 << kConfigAnalog)},
};

bool Valid(int cv) { return cv >= kLowestCv && cv <= kHighestCv; }

}  // namespace

VirtualCvs::VirtualCvs(int shortAddress) {
  FactoryValues();
  values_[kCvShortAddress - 1] = static_cast<std::uint8_t>(shortAddress);
}

void VirtualCvs::FactoryValues() {
  values_.fill(0);
  for (const auto& [cv, value] : kFactory) values_[static_cast<std::size_t>(cv - 1)] = value;
}

std::uint8_t VirtualCvs::Get(int cv) const {
  return Valid(cv) ? values_[static_cast<std::size_t>(cv - 1)] : std::uint8_t{0};
}

bool VirtualCvs::Write(int cv, std::uint8_t value) {
  if (!Valid(cv) || cv == kCvVersion) return false;
  if (cv == kCvMaker) {
    if (value != kFactoryResetValue) return false;
    FactoryValues();
    return true;
  }
  values_[static_cast<std::size_t>(cv - 1)] = value;
  return true;
}

bool VirtualCvs::LongAddressInUse() const {
  return ((Get(kCvConfiguration) >> kConfigLongAddress) & 1) != 0;
}

int VirtualCvs::AddressInUse() const {
  if (!LongAddressInUse()) return Get(kCvShortAddress);
  return ((Get(kCvLongAddressHigh) & 0x3F) << 8) | Get(kCvLongAddressLow);
}

}  // namespace track
