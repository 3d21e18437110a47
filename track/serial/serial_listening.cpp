// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_listening.h"

#include <stdexcept>

#include "system/french_numbers.h"

namespace track::serial {

ModemInput InputOf(StatusLine line) {
  switch (line) {
    case StatusLine::kCts: return ModemInput::kCts;
    case StatusLine::kDsr: return ModemInput::kDsr;
    case StatusLine::kDcd: return ModemInput::kDcd;
    case StatusLine::kRi: return ModemInput::kRi;
    default: break;
  }
  throw std::invalid_argument(
      "Sur une ligne série, le capteur de courant se branche sur une entrée modem : cts, dsr, dcd "
      "ou ri.");
}

std::string SlowReportsNotice(const std::string& device, std::int64_t interval) {
  const std::string node = device.substr(device.find_last_of('/') + 1);
  return "Attention : l'adaptateur série " + device + " ne rapporte l'état de ses entrées que " +
         "toutes les " + sys::FrenchDecimal(static_cast<double>(interval) / kMillisecond, 1) +
         " ms, et le programme n'a pas pu le ramener à 1 ms : une réponse de décodeur de 4 ms " +
         "peut passer entre deux rapports sans être entendue. Mettez son délai de latence à 1 ms " +
         "(en root : echo 1 > /sys/bus/usb-serial/devices/" + node +
         "/latency_timer), ou ajoutez au capteur de courant un allongeur d'impulsions.";
}

std::optional<AckSample> PulseBetween(std::int64_t before, std::int64_t after,
                                      std::uint32_t changes) {
  // A pulse rises and falls: two changes at least.
  if (changes < 2) return std::nullopt;
  return AckSample{before + (after - before) / 2, true};
}

template class BasicSerialListening<sys::MonotonicClock>;

}  // namespace track::serial
