// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_meaning.h"

#include <utility>

#include "dcc/cv_numbers.h"

namespace tools {
namespace {

using namespace dcc;

constexpr std::pair<int, const char*> kMakers[] = {
    {13, "décodeur libre ou fait maison (DIY / domaine public)"},
    {97, "Doehler & Haass"},
    {99, "Lenz"},
    {129, "Digitrax"},
    {145, "Zimo"},
    {151, "ESU"},
    {153, "TCS"},
    {157, "Kühn"},
    {161, "Roco"},
};

std::string Maker(int id) {
  const auto name = MakerName(id);
  return name ? *name + " (" + std::to_string(id) + ")" : "n° " + std::to_string(id);
}

std::string Choice(std::optional<bool> bit, const char* set, const char* clear) {
  if (!bit) return "?";
  return *bit ? set : clear;
}

}  // namespace

std::optional<std::string> MakerName(int id) {
  for (const auto& [number, name] : kMakers) {
    if (number == id) return name;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> DecoderCvs::Get(int cv) const {
  const auto found = values_.find(cv);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

std::optional<bool> DecoderCvs::ConfigBit(int bit) const {
  const auto config = Get(kCvConfiguration);
  if (!config) return std::nullopt;
  return ((*config >> bit) & 1) != 0;
}

std::optional<bool> DecoderCvs::LongAddressInUse() const { return ConfigBit(kConfigLongAddress); }

std::optional<int> DecoderCvs::LongAddress() const {
  const auto high = Get(kCvLongAddressHigh);
  const auto low = Get(kCvLongAddressLow);
  if (!high || !low) return std::nullopt;
  const int address = ((*high - kLongAddressMark) << 8) | *low;
  if (*high < kLongAddressMark || address > kHighestLongAddress) return std::nullopt;
  return address;
}

std::optional<int> DecoderCvs::AddressInUse() const {
  const auto longInUse = LongAddressInUse();
  if (!longInUse) return std::nullopt;
  if (*longInUse) return LongAddress();
  const auto shortAddress = Get(kCvShortAddress);
  if (!shortAddress) return std::nullopt;
  return *shortAddress;
}

std::string DecoderCvs::Meaning(int cv) const {
  const auto longInUse = LongAddressInUse();
  const auto inUse = [&](bool longOne) -> std::string {
    if (!longInUse) return "";
    return *longInUse == longOne ? ", en usage" : ", pas en usage";
  };
  switch (cv) {
    case kCvShortAddress: {
      const auto value = Get(cv).value_or(0);
      const bool valid = value >= 1 && value <= kHighestShortAddress;
      return std::string("adresse courte") + (valid ? "" : " hors de 1 à 127") + inUse(false);
    }
    case kCvStartVoltage: return "tension de démarrage (Vstart)";
    case kCvAcceleration: return "accélération : temps pour monter d'un cran";
    case kCvDeceleration: return "freinage : temps pour descendre d'un cran";
    case kCvTopVoltage: return "tension à la vitesse maximale (Vhigh, 0 : la plus haute)";
    case kCvMidVoltage: return "tension à mi-vitesse (Vmid)";
    case kCvVersion: return "version du décodeur";
    case kCvMaker: return "fabricant : " + Maker(Get(cv).value_or(0));
    case kCvLongAddressHigh: {
      const auto value = Get(cv).value_or(0);
      const int last = kLongAddressMark + (kHighestLongAddress >> 8);
      return std::string("adresse longue, partie haute") +
             (value >= kLongAddressMark && value <= last ? "" : " (hors de 192 à 231)");
    }
    case kCvLongAddressLow: {
      const auto address = LongAddress();
      return "adresse longue, partie basse" +
             (address ? " : adresse longue " + std::to_string(*address) + inUse(true)
                      : std::string());
    }
    case kCvConsistAddress: {
      const int value = Get(cv).value_or(0);
      if ((value & 0x7F) == 0) return "composition (unité multiple) : aucune";
      return "composition à l'adresse " + std::to_string(value & 0x7F) +
             ((value & 0x80) != 0 ? ", sens inversé" : "");
    }
    case kCvConfiguration:
      return "configuration : " +
             Choice(ConfigBit(kConfigReversed), "sens inversé", "sens normal") + ", " +
             Choice(ConfigBit(kConfigSpeedSteps), "28 ou 128 crans", "14 crans") + ", " +
             Choice(ConfigBit(kConfigAnalog), "marche analogique permise",
                    "pas de marche analogique") +
             (ConfigBit(kConfigRailCom).value_or(false) ? ", RailCom" : "") + ", " +
             Choice(ConfigBit(kConfigSpeedTable), "table de vitesse des CV 67 à 94",
                    "courbe des CV 2, 5 et 6") +
             ", " + Choice(longInUse, "adresse longue", "adresse courte");
    default: return "";
  }
}

std::vector<SummaryItem> DecoderCvs::Summary() const {
  std::vector<SummaryItem> items;
  const auto address = AddressInUse();
  const auto longInUse = LongAddressInUse();
  if (address && longInUse) {
    items.push_back(
        {"adresse en usage",
         std::to_string(*address) + (*longInUse ? " (longue, CV 17 et 18)" : " (courte, CV 1)")});
  }
  if (const auto reversed = ConfigBit(kConfigReversed))
    items.push_back({"sens de marche", *reversed ? "inversé" : "normal"});
  if (const auto steps = ConfigBit(kConfigSpeedSteps))
    items.push_back({"crans de vitesse", *steps ? "28 ou 128" : "14"});
  if (const auto maker = Get(kCvMaker)) items.push_back({"fabricant", Maker(*maker)});
  return items;
}

}  // namespace tools
