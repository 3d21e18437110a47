#include "programming/new_address.h"

#include <string>

#include "store/file_access.h"
#include "store/file_error.h"
#include "store/number_text.h"

namespace programming {
namespace {

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// "de 1 à 15"
std::string Range() {
  return "de " + std::to_string(kLowestNewAddress) + " à " + std::to_string(kHighestNewAddress);
}

}  // namespace

std::int16_t ReadNewAddress(std::string_view text) {
  if (IsBlank(text)) {
    throw store::InputError("Aucune nouvelle adresse n'est entrée : entrez une adresse " +
                            Range() + ".");
  }
  const store::Int16Result entry = store::ParseInt16(text);
  const std::string typed = "« " + store::Printable(text) + " »";
  if (entry.status == store::NumberStatus::kNotANumber) {
    throw store::InputError(typed + " n'est pas un nombre : entrez une adresse " + Range() + ".");
  }
  if (entry.status == store::NumberStatus::kOutOfRange) {
    throw store::InputError(typed + " n'est pas une adresse possible : entrez une adresse " +
                            Range() + ".");
  }
  const std::string refused =
      "L'adresse " + std::to_string(entry.value) + " ne peut pas être programmée : ";
  const std::string range = "les adresses courtes à programmer vont " + Range() + ".";
  if (entry.value == 0) {
    throw store::InputError(refused +
                            "un décodeur dont la CV 1 vaut 0 quitte le mode numérique, et la "
                            "locomotive peut alors partir seule sur le courant de la voie ; " +
                            range);
  }
  if (entry.value < kLowestNewAddress || entry.value > kHighestNewAddress) {
    throw store::InputError(refused + range);
  }
  return entry.value;
}

}  // namespace programming
