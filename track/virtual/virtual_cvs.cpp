// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/virtual/virtual_cvs.h"

#include <utility>

namespace track {
namespace {

// CV and value, for those that do not start at 0.
constexpr std::pair<int, std::uint8_t> kFactory[] = {
    {dcc::kCvShortAddress, VirtualCvs::kFactoryShortAddress},
    {dcc::kCvStartVoltage, 1},
    {dcc::kCvAcceleration, 4},
    {dcc::kCvDeceleration, 4},
    {dcc::kCvTopVoltage, 255},
    {dcc::kCvMidVoltage, 128},
    {dcc::kCvVersion, VirtualCvs::kVersion},
    {dcc::kCvMaker, VirtualCvs::kMaker},
    {dcc::kCvLongAddressHigh, dcc::kLongAddressMark},
    {dcc::kCvLongAddressLow, 3},
    {dcc::kCvConfiguration, (1 << dcc::kConfigSpeedSteps) | (1 << dcc::kConfigAnalog)},
};

bool Valid(int cv) { return cv >= dcc::kLowestCv && cv <= dcc::kHighestCv; }

}  // namespace

VirtualCvs::VirtualCvs(int shortAddress) {
  FactoryValues();
  values_[dcc::kCvShortAddress - 1] = static_cast<std::uint8_t>(shortAddress);
}

void VirtualCvs::FactoryValues() {
  values_.fill(0);
  for (const auto& [cv, value] : kFactory) values_[static_cast<std::size_t>(cv - 1)] = value;
}

std::uint8_t VirtualCvs::Get(int cv) const {
  return Valid(cv) ? values_[static_cast<std::size_t>(cv - 1)] : std::uint8_t{0};
}

bool VirtualCvs::Write(int cv, std::uint8_t value) {
  if (!Valid(cv) || cv == dcc::kCvVersion) return false;
  if (cv == dcc::kCvMaker) {
    if (value != dcc::kFactoryResetValue) return false;
    FactoryValues();
    return true;
  }
  values_[static_cast<std::size_t>(cv - 1)] = value;
  return true;
}

bool VirtualCvs::LongAddressInUse() const {
  return ((Get(dcc::kCvConfiguration) >> dcc::kConfigLongAddress) & 1) != 0;
}

int VirtualCvs::AddressInUse() const {
  if (!LongAddressInUse()) return Get(dcc::kCvShortAddress);
  return ((Get(dcc::kCvLongAddressHigh) & 0x3F) << 8) | Get(dcc::kCvLongAddressLow);
}

}  // namespace track
