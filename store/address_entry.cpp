#include "store/address_entry.h"

#include <string>

#include "store/address.h"
#include "store/file_access.h"
#include "store/file_error.h"
#include "store/number_text.h"

namespace store {
namespace {

const std::string kWhatToEnter = "entrez un nombre entier de " + std::to_string(kLowestAddress) +
                                 " à " + std::to_string(kHighestAddress) + ".";

[[noreturn]] void Refuse(std::string_view typed, const std::string& why) {
  throw InputError("L'adresse de la loco « " + Printable(typed) + " » " + why + " : " +
                   kWhatToEnter);
}

}  // namespace

std::int16_t ParseAddressEntry(std::string_view typed) {
  if (typed.find_first_not_of(" \t") == std::string_view::npos) {
    throw InputError("Aucune adresse de loco n'est entrée : " + kWhatToEnter);
  }
  const Int16Result number = ParseInt16(typed);
  switch (number.status) {
    case NumberStatus::kNotANumber: Refuse(typed, "n'est pas un nombre");
    case NumberStatus::kOutOfRange: Refuse(typed, "est hors limites");
    case NumberStatus::kOk: break;
  }
  if (number.value < kLowestAddress || number.value > kHighestAddress) {
    Refuse(typed, "est hors limites");
  }
  return number.value;
}

std::int16_t ReadStoredAddress(const DataFolder& folder) {
  const auto address = JoinAddress(folder.ReadAddressCells());
  if (!address) {
    const auto path = folder.PathOf(kAddressFile);
    throw FileError(path.string(), 0,
                    "Le fichier " + DescribeFile(path) +
                        " est illisible : ses cellules 5 à 8 donnent une adresse hors des "
                        "limites (-32768 à 32767).");
  }
  return *address;
}

void StoreAddress(const DataFolder& folder, std::int16_t address) {
  folder.WriteAddressCells(SplitAddress(address));
}

}  // namespace store
