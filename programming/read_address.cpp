// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/read_address.h"

#include <string>
#include <vector>

#include "operation/shared/run_timing.h"
#include "programming/packets.h"
#include "programming/verify.h"
#include "store/address_entry.h"

namespace programming {

namespace {

// A reading whose byte verify goes unanswered is made again: an answer
// missed on one bit gives a wrong value, which the decoder then denies.
constexpr int kReadings = 3;

struct Reading {
  std::uint8_t value = 0;
  track::Hearing whole;  // of the byte verify, or the stuck line
};

Reading ReadCv1(track::Signal& signal, track::AckListening& listening,
                std::vector<track::AckSample>& heard) {
  Reading reading;
  for (int position = 0; position < 8; ++position) {
    const track::Hearing bit =
        AskDecoder(signal, listening, VerifyBitPacket(position, true), heard);
    if (bit.heard == track::Heard::kLineStuck) return {reading.value, bit};
    if (bit.heard == track::Heard::kAnswer)
      reading.value = static_cast<std::uint8_t>(reading.value | (1 << position));
  }
  reading.whole = AskDecoder(signal, listening, VerifyBytePacket(reading.value), heard);
  return reading;
}

}  // namespace

void ReadDecoderAddress(operation::WindowServices& services, track::Signal& signal,
                        track::AckListening& listening, const store::DataFolder& folder) {
  const std::string stored = std::to_string(store::ReadStoredAddress(folder));
  signal.Start(operation::RunTiming(signal, folder));
  std::vector<track::AckSample> heard;
  Reading reading;
  for (int attempt = 0; attempt < kReadings; ++attempt) {
    reading = ReadCv1(signal, listening, heard);
    if (reading.whole.heard == track::Heard::kAnswer ||
        reading.whole.heard == track::Heard::kLineStuck)
      break;
  }
  signal.WriteLines(kPowerOff);
  const track::Hearing& whole = reading.whole;
  const std::uint8_t value = reading.value;
  if (whole.heard == track::Heard::kLineStuck) {
    services.PrintLine("lecture du CV 1 impossible : " + DescribeHearing(whole));
    return;
  }
  if (whole.heard == track::Heard::kAnswer) {
    services.PrintLine("adresse du décodeur : " + std::to_string(value) +
                       " (adresse enregistrée : " + stored + ")");
  } else {
    services.PrintLine("le décodeur n'a pas donné son adresse : " + DescribeHearing(whole) +
                       " (adresse enregistrée : " + stored + ")");
  }
}

}  // namespace programming
