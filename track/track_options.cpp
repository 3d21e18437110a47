// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/track_options.h"

#include <string>

#include "dcc/cv_numbers.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace track {
namespace {

constexpr std::string_view kVirtual = "--virtual";
constexpr std::string_view kPort = "--port";
constexpr std::string_view kTrace = "--trace";
constexpr std::string_view kAck = "--ack";
constexpr std::string_view kAckMax = "--ack-max";
constexpr std::string_view kVirtualAddress = "--virtual-address";
constexpr std::string_view kVirtualSilent = "--virtual-silent";
constexpr std::string_view kVirtualSerial = "--virtual-serial";
constexpr std::string_view kPower = "--power";
constexpr std::string_view kVirtualLatency = "--virtual-latency";
constexpr std::string_view kDirectIo = "io";
constexpr std::string_view kSerialPrefix = "serial:";
// An FTDI adapter reports its inputs every 16 ms unless told otherwise: the
// slowest adapter the virtual one stands for.
constexpr int kSlowestVirtualReportsMs = 16;

using sys::Once;
using sys::Refuse;

PortChoice PortFor(std::string_view value) {
  if (value == kDirectIo) return {PortChoice::Kind::kDirectIo, {}};
  if (value.starts_with(kSerialPrefix)) {
    value.remove_prefix(kSerialPrefix.size());
    if (value.empty()) {
      Refuse(
          "l'option --port attend le périphérique de la ligne série après « serial: » "
          "(serial:/dev/ttyUSB0, par exemple).");
    }
    return {PortChoice::Kind::kSerial, std::filesystem::path(value)};
  }
  return {PortChoice::Kind::kPpdev, std::filesystem::path(value)};
}

// A short address a decoder can hold, in decimal.
std::optional<int> ShortAddress(std::string_view text) {
  const auto value = sys::WholeNumber(text);
  if (!value || *value < dcc::kLowestShortAddress || *value > dcc::kHighestShortAddress)
    return std::nullopt;
  return value;
}

}  // namespace

const sys::OptionRow<TrackOptionReader> TrackOptionReader::kOptions[] = {
    {kVirtual, false, &TrackOptionReader::TakeVirtual},
    {kPort, true, &TrackOptionReader::TakePort},
    {kTrace, true, &TrackOptionReader::TakeTrace},
    {kAck, true, &TrackOptionReader::TakeAck},
    {kAckMax, true, &TrackOptionReader::TakeAckMax},
    {kVirtualAddress, true, &TrackOptionReader::TakeVirtualAddress},
    {kVirtualSilent, false, &TrackOptionReader::TakeVirtualSilent},
    {kVirtualSerial, false, &TrackOptionReader::TakeVirtualSerial},
    {kPower, true, &TrackOptionReader::TakePower},
    {kVirtualLatency, true, &TrackOptionReader::TakeVirtualLatency},
};

bool TrackOptionReader::Read(sys::CommandWords& words) {
  if (!sys::TakeOption(*this, kOptions, words)) return false;
  if (virtualPort_ && portNamed_)
    Refuse("les options --virtual et --port s'excluent : choisissez l'une ou l'autre.");
  if (virtualSerial_ && virtualPort_)
    Refuse("les options --virtual et --virtual-serial s'excluent : choisissez l'une ou l'autre.");
  if (virtualSerial_ && portNamed_)
    Refuse("les options --virtual-serial et --port s'excluent : choisissez l'une ou l'autre.");
  return true;
}

void TrackOptionReader::TakeVirtual(sys::CommandWords&) {
  Once(virtualPort_, kVirtual);
  virtualPort_ = true;
  options_.port = {PortChoice::Kind::kVirtual, {}};
}

void TrackOptionReader::TakePort(sys::CommandWords& words) {
  Once(portNamed_, kPort);
  const auto value = words.Value(kPort);
  if (!value || value->empty())
    Refuse(
        "l'option --port attend un périphérique (/dev/parportN), « io » ou serial:PÉRIPHÉRIQUE.");
  portNamed_ = true;
  options_.port = PortFor(*value);
}

void TrackOptionReader::TakeTrace(sys::CommandWords& words) {
  Once(options_.trace.has_value(), kTrace);
  const auto value = words.Value(kTrace);
  if (!value || value->empty()) Refuse("l'option --trace attend un nom de fichier.");
  options_.trace = std::filesystem::path(*value);
}

void TrackOptionReader::TakeAck(sys::CommandWords& words) {
  Once(options_.ack.has_value(), kAck);
  const auto value = words.Value(kAck);
  const auto ack = value ? ParseAckLine(*value) : std::nullopt;
  if (!ack) {
    Refuse("l'option --ack attend la ligne d'état du capteur de courant : " + AckLineChoices() +
           " sur le port parallèle, cts, dsr, dcd ou ri sur une ligne série ; précédée de « ! » "
           "si le capteur tire la broche à 0.");
  }
  options_.ack = ack;
}

void TrackOptionReader::TakeAckMax(sys::CommandWords& words) {
  Once(ackMaxGiven_, kAckMax);
  ackMaxGiven_ = true;
  const auto value = words.Value(kAckMax);
  const auto ms = value ? sys::WholeNumber(*value) : std::nullopt;
  const int shortest = static_cast<int>(kLongestAnswer / kMillisecond);
  if (!ms || *ms < shortest || *ms > kLongestAnswerAllowedMs) {
    Refuse("l'option --ack-max attend une durée en millisecondes, de " + std::to_string(shortest) +
           " à " + std::to_string(kLongestAnswerAllowedMs) + ".");
  }
  options_.answerLimits.longest = *ms * kMillisecond;
}

void TrackOptionReader::TakeVirtualAddress(sys::CommandWords& words) {
  Once(decoderAddress_.has_value(), kVirtualAddress);
  const auto value = words.Value(kVirtualAddress);
  decoderAddress_ = value ? ShortAddress(*value) : std::nullopt;
  if (!decoderAddress_)
    Refuse("l'option --virtual-address attend une adresse courte, de " +
           std::to_string(dcc::kLowestShortAddress) + " à " +
           std::to_string(dcc::kHighestShortAddress) + ".");
}

void TrackOptionReader::TakeVirtualSilent(sys::CommandWords&) {
  Once(decoderSilent_, kVirtualSilent);
  decoderSilent_ = true;
}

void TrackOptionReader::TakeVirtualSerial(sys::CommandWords&) {
  Once(virtualSerial_, kVirtualSerial);
  virtualSerial_ = true;
  options_.port = {PortChoice::Kind::kVirtualSerial, {}};
}

void TrackOptionReader::TakePower(sys::CommandWords& words) {
  Once(power_.has_value(), kPower);
  const auto value = words.Value(kPower);
  power_ = value ? serial::ParsePowerLine(*value) : std::nullopt;
  if (!power_) {
    Refuse(
        "l'option --power attend la sortie qui commande l'alimentation du booster : rts ou dtr, "
        "précédée de « ! » si le booster alimente la voie quand la broche est à 0, ou none "
        "pour un périphérique sans lignes de modem.");
  }
}

void TrackOptionReader::TakeVirtualLatency(sys::CommandWords& words) {
  Once(statusReportInterval_.has_value(), kVirtualLatency);
  const auto value = words.Value(kVirtualLatency);
  const auto ms = value ? sys::WholeNumber(*value) : std::nullopt;
  if (!ms || *ms < 0 || *ms > kSlowestVirtualReportsMs) {
    Refuse(
        "l'option --virtual-latency attend l'intervalle entre deux rapports d'état de "
        "l'adaptateur série virtuel, en millisecondes, de 0 à " +
        std::to_string(kSlowestVirtualReportsMs) + ".");
  }
  statusReportInterval_ = *ms * kMillisecond;
}

// A sensor on a parallel port's pin cannot be heard on a serial line, nor
// one on a modem input on the parallel port.
void TrackOptionReader::CheckAckLineFitsThePort() const {
  if (!options_.ack) return;
  const bool modemInput = IsModemInput(options_.ack->line);
  if (modemInput && !options_.port.serialLine()) {
    Refuse(
        "les lignes cts, dsr, dcd et ri de --ack sont les entrées d'une ligne série : donnez "
        "--port serial:PÉRIPHÉRIQUE ou --virtual-serial, ou, sur le port parallèle, une de "
        "ces lignes : " +
        AckLineChoices() + ".");
  }
  if (!modemInput && options_.port.serialLine()) {
    Refuse(
        "les lignes ack, busy, paper, select et error de --ack sont des broches du port "
        "parallèle : sur une ligne série, le capteur de courant se branche sur une entrée de "
        "modem, cts, dsr, dcd ou ri (« --ack '!cts' » pour un capteur qui tire CTS à 0).");
  }
}

TrackOptions TrackOptionReader::Finish() const {
  if ((decoderAddress_ || decoderSilent_) && !virtualPort_ && !virtualSerial_) {
    Refuse(
        "les options --virtual-address et --virtual-silent règlent le décodeur de la voie "
        "virtuelle : elles demandent --virtual ou --virtual-serial.");
  }
  if (power_ && !options_.port.serialLine()) {
    Refuse(
        "l'option --power choisit la sortie qui alimente la voie sur une ligne série : elle "
        "demande --port serial:PÉRIPHÉRIQUE ou --virtual-serial.");
  }
  if (statusReportInterval_ && !virtualSerial_) {
    Refuse(
        "l'option --virtual-latency règle l'adaptateur série virtuel : elle demande "
        "--virtual-serial.");
  }
  CheckAckLineFitsThePort();
  if (ackMaxGiven_ && !options_.ack) {
    Refuse("l'option --ack-max règle les réponses du capteur de courant : elle demande --ack.");
  }
  TrackOptions options = options_;
  options.port.decoderAddress = decoderAddress_.value_or(options.port.decoderAddress);
  options.port.decoderAnswers = !decoderSilent_;
  options.port.power = power_.value_or(options.port.power);
  options.port.statusReportInterval = statusReportInterval_.value_or(0);
  return options;
}

}  // namespace track
