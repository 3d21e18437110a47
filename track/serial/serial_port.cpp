// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_port.h"

#include <cmath>

#include "dcc/bit_limits.h"
#include "system/french_numbers.h"
#include "track/port/ack_line.h"
#include "track/port/port_error.h"

namespace track::serial {
namespace {

// The acknowledgement lines read this port's status with the port room's
// own statement of the layout.
static_assert(kModemCtsBit == PinBit(ModemInput::kCts));
static_assert(kModemDsrBit == PinBit(ModemInput::kDsr));
static_assert(kModemDcdBit == PinBit(ModemInput::kDcd));
static_assert(kModemRiBit == PinBit(ModemInput::kRi));
static_assert(kIdleModemStatus == ((1U << kModemInputs) - 1));

// D0 of the parallel port's register: TX here.
constexpr std::uint8_t kTxLine = kTestLevel;

constexpr std::int64_t kPicosecondsPerUs = 1'000'000;
// What a command station sends as one half, µs.
constexpr std::int64_t kStationOneHalfMinUs = 55;
constexpr std::int64_t kStationOneHalfMaxUs = 61;

bool CellWithin(UartRate rate, std::int64_t minUs, std::int64_t maxUs) {
  return rate.cellPicoseconds >= minUs * kPicosecondsPerUs &&
         rate.cellPicoseconds <= maxUs * kPicosecondsPerUs;
}

std::string Limits(std::int64_t minUs, std::int64_t maxUs) {
  return "(" + std::to_string(minUs) + " à " + std::to_string(maxUs) + " µs)";
}

constexpr std::string_view kExactChips =
    " Un adaptateur FT232R, FT232H, CP2104, CP2102N, CH340 ou PL2303 fait exactement "
    "58 µs.";

ModemOutput OutputOf(PowerLine power) {
  return power.kind == PowerLine::Kind::kDtr ? ModemOutput::kDtr : ModemOutput::kRts;
}

}  // namespace

std::optional<PowerLine> ParsePowerLine(std::string_view text) {
  PowerLine power;
  if (text.starts_with('!')) {
    power.activeLow = true;
    text.remove_prefix(1);
  }
  if (text == "rts") {
    power.kind = PowerLine::Kind::kRts;
  } else if (text == "dtr") {
    power.kind = PowerLine::Kind::kDtr;
  } else if (text == "none" && !power.activeLow) {
    power.kind = PowerLine::Kind::kNone;
  } else {
    return std::nullopt;
  }
  return power;
}

RateCheck CheckRate(UartRate rate, const std::string& device) {
  RateCheck check;
  check.note = device + " : " + sys::FrenchWhole(std::llround(rate.baud())) +
               " bauds, une cellule de " + sys::FrenchDecimal(rate.cellMicroseconds(), 2) +
               " µs pour chaque demi-période des bits 1.";
  if (!CellWithin(rate, dcc::kOneHalfMinUs, dcc::kOneHalfMaxUs)) {
    check.refused = true;
    check.note += " C'est hors des limites d'un décodeur " +
                  Limits(dcc::kOneHalfMinUs, dcc::kOneHalfMaxUs) +
                  " : ce port ne peut pas faire le signal de la voie." + std::string(kExactChips);
  } else if (!CellWithin(rate, kStationOneHalfMinUs, kStationOneHalfMaxUs)) {
    check.warned = true;
    check.note += " Attention : c'est hors des limites d'une centrale " +
                  Limits(kStationOneHalfMinUs, kStationOneHalfMaxUs) +
                  ", mais dans celles d'un décodeur " +
                  Limits(dcc::kOneHalfMinUs, dcc::kOneHalfMaxUs) +
                  ", avec peu de marge : certains décodeurs pourraient mal lire le signal." +
                  std::string(kExactChips);
  }
  return check;
}

SerialPort::SerialPort(std::unique_ptr<SerialDevice> device, PowerLine power)
    : device_(std::move(device)), power_(power) {}

void SerialPort::Open() {
  rate_ = device_->Open(kTrackBaud);
  try {
    // The kernel asserted both outputs when the line opened: an enable
    // active low may be powering the track already.
    SetPower(false);
    RateCheck check = CheckRate(rate_, Name());
    if (check.refused) throw PortError(Name(), 0, check.note);
    rateNote_ = std::move(check.note);
  } catch (...) {
    try {
      device_->Close();
    } catch (const PortError&) {
      // The first failure is the one the user needs to hear of.
    }
    throw;
  }
}

void SerialPort::Write(std::uint8_t value) {
  if ((value & kTrackPowerLine) != 0) {
    device_->HoldTxLow(false);
    SetPower(true);
    return;
  }
  SetPower(false);
  device_->Discard();
  device_->HoldTxLow((value & kTxLine) == 0);
}

void SerialPort::WriteFromTrap(std::uint8_t /*value*/) noexcept {
  // A trap only ever cuts the track, whatever the value. Without a power
  // line there is nothing to cut: what is queued plays out, then TX idles.
  if (power_.kind == PowerLine::Kind::kNone) return;
  device_->SetPinAndDiscardFromTrap(OutputOf(power_), PinHigh(false));
}

std::uint8_t SerialPort::ReadStatus() { return device_->ReadPins(); }

void SerialPort::Close() { device_->Close(); }

std::string SerialPort::Name() const { return device_->Name(); }

bool SerialPort::PinHigh(bool powered) const { return powered != power_.activeLow; }

void SerialPort::SetPower(bool powered) {
  if (power_.kind == PowerLine::Kind::kNone) return;
  device_->SetPin(OutputOf(power_), PinHigh(powered));
}

}  // namespace track::serial
