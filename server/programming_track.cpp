// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/programming_track.h"

#include <variant>

#include "dcc/cv_numbers.h"
#include "programming/service_mode/address_cvs.h"
#include "programming/service_mode/cv_access.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "server/protocol/replies.h"
#include "track/port/port.h"

namespace server {
namespace {

namespace p = protocol;
using service_mode::CvResult;
using service_mode::ServiceTrack;

constexpr int kNoAnswer = p::kNoAnswer;
constexpr int kLongAddressHighBits = 0x3F;
constexpr int kByteBits = 8;

int ValueOf(const CvResult& result) { return result.ok() ? result.value : kNoAnswer; }

int BitOf(const CvResult& result, int bit) {
  return result.ok() ? (result.value >> bit) & 1 : kNoAnswer;
}

// CV 29 says which address the decoder answers to: CV 1, or the long one
// of CV 17 and 18.
int ReadAddress(ServiceTrack& service) {
  const CvResult configuration = service_mode::ReadCv(service, dcc::kCvConfiguration);
  if (!configuration.ok()) return kNoAnswer;
  if ((configuration.value >> dcc::kConfigLongAddress & 1) == 0)
    return ValueOf(service_mode::ReadCv(service, dcc::kCvShortAddress));
  const CvResult high = service_mode::ReadCv(service, dcc::kCvLongAddressHigh);
  if (!high.ok()) return kNoAnswer;
  const CvResult low = service_mode::ReadCv(service, dcc::kCvLongAddressLow);
  if (!low.ok()) return kNoAnswer;
  return (high.value & kLongAddressHighBits) << kByteBits | low.value;
}

// The value a client expects, confirmed as a reading is: the decoder
// answers a verify of it and stays silent at its complement. Two questions
// where a reading asks eleven; a CV that holds another value is read.
int VerifyCv(ServiceTrack& service, int cv, std::uint8_t expected) {
  const auto answered = [&](std::uint8_t value) {
    const std::string what = "la vérification du CV " + std::to_string(cv);
    return service.Ask(service_mode::VerifyBytePacket(cv, value), what).heard ==
           track::Heard::kAnswer;
  };
  if (answered(expected) && !answered(static_cast<std::uint8_t>(~expected))) return expected;
  return ValueOf(service_mode::ReadCv(service, cv));
}

// The address CVs in quendra-cv's order; the address once every write is
// confirmed.
int WriteAddress(ServiceTrack& service, int address) {
  for (const service_mode::CvWrite& write : service_mode::AddressWrites(address)) {
    const CvResult result =
        write.bit < 0 ? service_mode::WriteCv(service, write.cv, write.value)
                      : service_mode::WriteCvBit(service, write.cv, write.bit, write.value != 0);
    if (!result.ok()) return kNoAnswer;
  }
  return address;
}

std::string ReadReply(const p::ReadCv& read, int value) {
  if (read.tag) return p::CvReadReply(read.cv, value, *read.tag);
  return p::CvReply(read.cv, value);
}

// The reply of each command, from the value found (or kNoAnswer); the
// bit commands answer the bit.
struct Reply {
  int value;
  std::string operator()(const p::ReadAddress&) const { return p::AddressReadReply(value); }
  std::string operator()(const p::ReadCv& c) const { return ReadReply(c, value); }
  std::string operator()(const p::VerifyCv& c) const { return p::CvReply(c.cv, value); }
  std::string operator()(const p::VerifyCvBit& c) const {
    return p::CvBitReply(c.cv, c.bit, value);
  }
  std::string operator()(const p::WriteCv& c) const {
    return p::CvWrittenReply(c.cv, value, c.tag);
  }
  std::string operator()(const p::WriteCvBit& c) const {
    return p::CvBitWrittenReply(c.cv, c.bit, value, c.tag);
  }
  std::string operator()(const p::WriteAddress&) const { return p::AddressWrittenReply(value); }
  template <typename Other>
  std::string operator()(const Other&) const {
    return std::string(p::kRefused);
  }
};

// What each command asks of the decoder, its value as the reply gives it.
struct Carry {
  ServiceTrack& service;
  int operator()(const p::ReadAddress&) const { return ReadAddress(service); }
  int operator()(const p::ReadCv& c) const { return ValueOf(service_mode::ReadCv(service, c.cv)); }
  int operator()(const p::VerifyCv& c) const {
    return VerifyCv(service, c.cv, static_cast<std::uint8_t>(c.value));
  }
  int operator()(const p::VerifyCvBit& c) const {
    return BitOf(service_mode::ReadCv(service, c.cv), c.bit);
  }
  int operator()(const p::WriteCv& c) const {
    const auto value = static_cast<std::uint8_t>(c.value);
    return ValueOf(service_mode::WriteCv(service, c.cv, value));
  }
  int operator()(const p::WriteCvBit& c) const {
    const CvResult result = service_mode::WriteCvBit(service, c.cv, c.bit, c.value);
    return result.ok() ? (c.value ? 1 : 0) : kNoAnswer;
  }
  int operator()(const p::WriteAddress& c) const { return WriteAddress(service, c.address); }
  template <typename Other>
  int operator()(const Other&) const {
    return kNoAnswer;
  }
};

}  // namespace

std::string ProgrammingTrack::Failed(const p::Command& command) {
  return std::visit(Reply{kNoAnswer}, command);
}

std::string ProgrammingTrack::Run(const p::Command& command) {
  if (listening_ == nullptr) return Failed(command);
  ServiceTrack service(signal_, *listening_, limits_);
  const track::RunEnd end(signal_);
  signal_.Start({});
  int value = kNoAnswer;
  try {
    service.PowerOn();
    value = std::visit(Carry{service}, command);
  } catch (...) {
    signal_.WriteLines(track::kPowerOff);
    throw;
  }
  signal_.WriteLines(track::kPowerOff);
  return std::visit(Reply{value}, command);
}

}  // namespace server
