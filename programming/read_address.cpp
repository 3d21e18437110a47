#include "programming/read_address.h"

#include <string>
#include <vector>

#include "programming/packets.h"
#include "programming/verify.h"
#include "store/address_entry.h"
#include "track/timing.h"

namespace programming {

void ReadDecoderAddress(operation::WindowServices& services, track::Signal& signal,
                        track::AckListening& listening, const store::DataFolder& folder) {
  const std::string stored = std::to_string(store::ReadStoredAddress(folder));
  signal.Start(track::Timing::FromQ1(folder.ReadDelayCount()));
  std::vector<track::AckSample> heard;
  std::uint8_t value = 0;
  for (int position = 0; position < 8; ++position) {
    const track::Hearing bit = AskDecoder(signal, listening, VerifyBitPacket(position, true), heard);
    if (bit.heard == track::Heard::kLineStuck) {
      signal.WriteLines(kPowerOff);
      services.PrintLine("lecture de la CV 1 impossible : " + DescribeHearing(bit));
      return;
    }
    if (bit.heard == track::Heard::kAnswer) value = static_cast<std::uint8_t>(value | (1 << position));
  }
  const track::Hearing whole = AskDecoder(signal, listening, VerifyBytePacket(value), heard);
  signal.WriteLines(kPowerOff);
  if (whole.heard == track::Heard::kAnswer) {
    services.PrintLine("adresse du décodeur : " + std::to_string(value) + " (adresse enregistrée : " +
                       stored + ")");
  } else {
    services.PrintLine("le décodeur n'a pas donné son adresse : " + DescribeHearing(whole) +
                       " (adresse enregistrée : " + stored + ")");
  }
}

}  // namespace programming
