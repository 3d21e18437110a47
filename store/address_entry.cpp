// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/address_entry.h"

#include <string>

#include "store/address.h"
#include "system/file_access.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace store {
namespace {

const std::string kWhatToEnter = "entrez un nombre entier de " + std::to_string(kLowestAddress) +
                                 " à " + std::to_string(kHighestAddress) + ".";

[[noreturn]] void Refuse(std::string_view typed, const std::string& why) {
  throw sys::InputError("L'adresse de la loco « " + sys::Printable(typed) + " » " + why + " : " +
                        kWhatToEnter);
}

}  // namespace

TypedAddress ReadTypedAddress(std::string_view typed, AddressRange range) {
  if (typed.find_first_not_of(" \t") == std::string_view::npos) {
    return {TypedAddressProblem::kBlank, 0};
  }
  const sys::Int16Result number = sys::ParseInt16(typed);
  switch (number.status) {
    case sys::NumberStatus::kNotANumber: return {TypedAddressProblem::kNotANumber, 0};
    case sys::NumberStatus::kOutOfRange: return {TypedAddressProblem::kBeyond16Bits, 0};
    case sys::NumberStatus::kOk: break;
  }
  if (number.value < range.lowest || number.value > range.highest) {
    return {TypedAddressProblem::kOutOfRange, number.value};
  }
  return {TypedAddressProblem::kNone, number.value};
}

std::int16_t ParseAddressEntry(std::string_view typed) {
  const TypedAddress entry = ReadTypedAddress(typed, {kLowestAddress, kHighestAddress});
  switch (entry.problem) {
    case TypedAddressProblem::kBlank:
      throw sys::InputError("Aucune adresse de loco n'est entrée : " + kWhatToEnter);
    case TypedAddressProblem::kNotANumber: Refuse(typed, "n'est pas un nombre");
    case TypedAddressProblem::kBeyond16Bits:
    case TypedAddressProblem::kOutOfRange: Refuse(typed, "est hors limites");
    case TypedAddressProblem::kNone: break;
  }
  return entry.value;
}

std::int16_t ReadStoredAddress(const DataFolder& folder) {
  const auto address = JoinAddress(folder.ReadAddressCells());
  if (!address) {
    const auto path = folder.PathOf(kAddressFile);
    throw sys::FileError(path.string(), 0,
                         "Le fichier " + sys::DescribeFile(path) +
                             " est illisible : ses cellules 5 à 8 donnent une adresse hors des "
                             "limites (" +
                             sys::Int16Range() + ").");
  }
  return *address;
}

void StoreAddress(const DataFolder& folder, std::int16_t address) {
  folder.WriteAddressCells(SplitAddress(address));
}

}  // namespace store
