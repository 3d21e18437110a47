// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/read_address.h"

#include <string>

#include "dcc/cv_numbers.h"
#include "programming/packets.h"
#include "programming/service_mode/cv_access.h"
#include "run/run_timing.h"
#include "store/address_entry.h"

namespace programming {

void ReadDecoderAddress(services::WindowServices& services, track::Signal& signal,
                        track::AckListening& listening, const store::DataFolder& folder,
                        const track::AnswerLimits& limits) {
  const std::string stored = std::to_string(store::ReadStoredAddress(folder));
  signal.Start(run::RunTiming(signal, folder));
  const track::RunEnd end(signal);
  service_mode::ServiceTrack service(signal, listening, limits);
  service.PowerOn();
  const service_mode::CvResult reading = service_mode::ReadCv(service, dcc::kCvShortAddress);
  signal.WriteLines(kPowerOff);
  switch (reading.verdict) {
    case service_mode::CvVerdict::kLineStuck:
      return services.PrintLine("lecture du CV 1 impossible : " +
                                service_mode::DescribeFailure(reading, limits));
    case service_mode::CvVerdict::kConfirmed:
      return services.PrintLine("adresse du décodeur : " + std::to_string(reading.value) +
                                " (adresse enregistrée : " + stored + ")");
    case service_mode::CvVerdict::kNoAnswer:
    case service_mode::CvVerdict::kFalseAnswer:
    case service_mode::CvVerdict::kNotConfirmed: break;
  }
  // Silence is said as what the line did; the decoder is the one asked.
  const std::string why = reading.verdict == service_mode::CvVerdict::kNoAnswer
                              ? service_mode::DescribeHearing(reading.hearing, limits)
                              : service_mode::DescribeFailure(reading, limits);
  services.PrintLine("le décodeur n'a pas donné son adresse : " + why +
                     " (adresse enregistrée : " + stored + ")");
}

}  // namespace programming
