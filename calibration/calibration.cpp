// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/calibration.h"

#include "run/print_line.h"
#include "system/file_error.h"

namespace calibration {
namespace {

void StoreDelayCount(const store::DataFolder& folder, std::int64_t p) {
  try {
    folder.WriteDelayCount(p);
  } catch (const sys::FileError& error) {
    throw sys::FileError(error.file(), error.error(),
                         std::string(error.what()) + " Le compte trouvé, " + std::to_string(p) +
                             ", n'a pas été enregistré : notez-le pour l'écrire à la main dans « " +
                             store::kDelayCountFile + " ».");
  }
}

}  // namespace

void ShowMeasuredCount(services::WindowServices& window, std::int64_t p) {
  window.ClearTextArea();
  window.PrintLine(run::Line("p=", p));
}

void StoreFoundCount(services::WindowServices& window, const store::DataFolder& folder,
                     std::int64_t p, double f) {
  window.PrintLine(run::Line("f=", RateText(f)));
  window.PrintLine(run::Line("p=", p));
  StoreDelayCount(folder, p);
  window.ShowMessage("Fréquence réglée.");
}

}  // namespace calibration
