// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/new_address.h"

#include <string>

#include "store/address_entry.h"
#include "system/file_access.h"
#include "system/file_error.h"

namespace programming {
namespace {

// "de 1 à 15"
std::string Range() {
  return "de " + std::to_string(kLowestNewAddress) + " à " + std::to_string(kHighestNewAddress);
}

std::string Typed(std::string_view text) { return "« " + sys::Printable(text) + " »"; }

[[noreturn]] void RefuseAddress(std::int16_t address) {
  const std::string refused =
      "L'adresse " + std::to_string(address) + " ne peut pas être programmée : ";
  const std::string range = "les adresses courtes à programmer vont " + Range() + ".";
  if (address == 0) {
    throw sys::InputError(refused +
                          "un décodeur dont le CV 1 vaut 0 quitte le mode numérique, et la "
                          "locomotive peut alors partir seule sur le courant de la voie ; " +
                          range);
  }
  throw sys::InputError(refused + range);
}

}  // namespace

std::int16_t ReadNewAddress(std::string_view text) {
  using Problem = store::TypedAddressProblem;
  const store::TypedAddress entry =
      store::ReadTypedAddress(text, {kLowestNewAddress, kHighestNewAddress});
  switch (entry.problem) {
    case Problem::kBlank:
      throw sys::InputError("Aucune nouvelle adresse n'est entrée : entrez une adresse " + Range() +
                            ".");
    case Problem::kNotANumber:
      throw sys::InputError(Typed(text) + " n'est pas un nombre : entrez une adresse " + Range() +
                            ".");
    case Problem::kBeyond16Bits:
      throw sys::InputError(Typed(text) + " n'est pas une adresse possible : entrez une adresse " +
                            Range() + ".");
    case Problem::kOutOfRange: RefuseAddress(entry.value);
    case Problem::kNone: break;
  }
  return entry.value;
}

}  // namespace programming
