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
constexpr std::string_view kDirectIo = "io";

using sys::Once;
using sys::Refuse;

PortChoice PortFor(std::string_view value) {
  if (value == kDirectIo) return {PortChoice::Kind::kDirectIo, {}};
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
};

bool TrackOptionReader::Read(sys::CommandWords& words) {
  if (!sys::TakeOption(*this, kOptions, words)) return false;
  if (virtualPort_ && portNamed_)
    Refuse("les options --virtual et --port s'excluent : choisissez l'une ou l'autre.");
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
    Refuse("l'option --port attend un périphérique (/dev/parportN) ou « io ».");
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
           ", précédée de « ! » si le capteur tire la broche à 0.");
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

TrackOptions TrackOptionReader::Finish() const {
  if ((decoderAddress_ || decoderSilent_) && !virtualPort_) {
    Refuse(
        "les options --virtual-address et --virtual-silent règlent le décodeur de la voie "
        "virtuelle : elles demandent --virtual.");
  }
  if (ackMaxGiven_ && !options_.ack) {
    Refuse("l'option --ack-max règle les réponses du capteur de courant : elle demande --ack.");
  }
  TrackOptions options = options_;
  options.port.decoderAddress = decoderAddress_.value_or(options.port.decoderAddress);
  options.port.decoderAnswers = !decoderSilent_;
  return options;
}

}  // namespace track
