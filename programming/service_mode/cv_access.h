// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "programming/service_mode/service_track.h"
#include "track/ack/acknowledgement.h"

namespace service_mode {

// What became of a read or a write of one CV.
enum class CvVerdict : std::uint8_t {
  kConfirmed,     // the decoder confirmed the value
  kNoAnswer,      // nothing answered any question about the CV
  kFalseAnswer,   // the line answered what cannot be: both values of a bit, or a byte
                  // the CV cannot hold beside the one it confirmed
  kNotConfirmed,  // answers that disagree, as often as it was tried
  kLineStuck,     // the line active all along
};

struct CvResult {
  int cv = 0;
  std::uint8_t value = 0;  // read or written
  CvVerdict verdict = CvVerdict::kNoAnswer;
  // The most telling hearing of a question left unanswered (a pulse too
  // long says more than silence), or of the stuck line.
  track::Hearing hearing;

  bool ok() const { return verdict == CvVerdict::kConfirmed; }
};

// Reads a CV bit by bit in direct mode: each bit verified as 0 (an answer
// says 0, silence 1), bit 7 also as 1, so that a decoder that never answers
// is not read as 255. The byte found is then confirmed: the decoder must
// answer a byte verify of it and stay silent at one of its complement, so
// that a line that answers everything is caught. A reading that is not
// confirmed is made again, three readings at most; one in which nothing
// answered at all, or everything did, is not.
CvResult ReadCv(ServiceTrack& service, int cv);

// Writes a byte, or one bit, in direct mode, then confirms it as a read
// does: the value answered, its opposite not. A write that is not confirmed
// is made again, three times at most.
CvResult WriteCv(ServiceTrack& service, int cv, std::uint8_t value);
CvResult WriteCvBit(ServiceTrack& service, int cv, int position, bool value);

// The questions each one asks the decoder when all goes well: for an
// estimate of the time left.
inline constexpr int kAsksPerRead = 11;
inline constexpr int kAsksPerWrite = 3;

// Why a read or a write failed, for a sentence that begins with the CV:
// "…: aucun décodeur n'a répondu (…)".
std::string DescribeFailure(const CvResult& result, const track::AnswerLimits& limits);

}  // namespace service_mode
