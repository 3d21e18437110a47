// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/service_mode/cv_access.h"

#include <array>

#include "programming/service_mode/service_packets.h"

namespace service_mode {
namespace {

constexpr int kTries = 3;

// How telling an unanswered question is, for the message: a pulse too long
// or too short says more than silence, and silence with a moving line more
// than a line that never moved.
int Telling(track::Heard heard) {
  switch (heard) {
    case track::Heard::kTooLong: return 4;
    case track::Heard::kNoise: return 3;
    case track::Heard::kNoAnswer: return 2;
    case track::Heard::kLineNeverMoved: return 1;
    case track::Heard::kAnswer:
    case track::Heard::kLineStuck: break;
  }
  return 0;
}

// The questions of one reading or one write, and what they heard.
class Questions {
 public:
  Questions(ServiceTrack& service, int cv) : track_(service), cv_(cv) {}

  // Whether the decoder answered. A stuck line stops everything: Stuck().
  bool Ask(std::span<const BitCells> packet, const std::string& what) {
    const track::Hearing hearing = track_.Ask(packet, what + " du CV " + std::to_string(cv_));
    ++asked_;
    if (hearing.heard == track::Heard::kLineStuck) stuck_ = hearing;
    if (hearing.heard == track::Heard::kAnswer) {
      ++answered_;
      return true;
    }
    if (Telling(hearing.heard) > Telling(telling_.heard)) telling_ = hearing;
    return false;
  }

  bool Stuck() const { return stuck_.heard == track::Heard::kLineStuck; }
  bool NoneAnswered() const { return answered_ == 0; }

  CvResult Result(std::uint8_t value, CvVerdict verdict) const {
    return {cv_, value, Stuck() ? CvVerdict::kLineStuck : verdict, Stuck() ? stuck_ : telling_};
  }

 private:
  ServiceTrack& track_;
  int cv_;
  int asked_ = 0;
  int answered_ = 0;
  track::Hearing telling_;
  track::Hearing stuck_;
};

// One reading: the bits, then the byte confirmed.
CvResult ReadOnce(ServiceTrack& service, int cv) {
  Questions questions(service, cv);
  std::uint8_t value = 0;
  bool bit7IsZero = false;
  for (int position = 0; position < 8; ++position) {
    const bool zero = questions.Ask(VerifyBitPacket(cv, position, false), "la lecture");
    if (questions.Stuck()) return questions.Result(0, CvVerdict::kLineStuck);
    if (!zero) value = static_cast<std::uint8_t>(value | 1 << position);
    bit7IsZero = zero;
  }
  const bool bit7IsOne = questions.Ask(VerifyBitPacket(cv, 7, true), "la lecture");
  if (questions.Stuck()) return questions.Result(0, CvVerdict::kLineStuck);
  if (questions.NoneAnswered()) return questions.Result(value, CvVerdict::kNoAnswer);
  const bool confirmed = questions.Ask(VerifyBytePacket(cv, value), "la confirmation");
  const bool denied =
      !questions.Ask(VerifyBytePacket(cv, static_cast<std::uint8_t>(~value)), "la confirmation");
  if (questions.Stuck()) return questions.Result(value, CvVerdict::kLineStuck);
  if (confirmed && denied && bit7IsZero != bit7IsOne)
    return questions.Result(value, CvVerdict::kConfirmed);
  const bool impossible = (confirmed && !denied) || (bit7IsZero && bit7IsOne);
  return questions.Result(value, impossible ? CvVerdict::kFalseAnswer : CvVerdict::kNotConfirmed);
}

// Only answers that disagree are worth another try: a confirmed value, a
// stuck or silent line, and one that answers what cannot be, would come out
// the same again.
bool Final(const CvResult& result) { return result.verdict != CvVerdict::kNotConfirmed; }

struct Change {
  std::vector<BitCells> write;
  std::vector<BitCells> confirm;  // answered once the change is made
  std::vector<BitCells> deny;     // unanswered then
};

CvResult ChangeOnce(ServiceTrack& service, int cv, std::uint8_t value, const Change& change) {
  Questions questions(service, cv);
  questions.Ask(change.write, "l'écriture");
  if (questions.Stuck()) return questions.Result(value, CvVerdict::kLineStuck);
  const bool confirmed = questions.Ask(change.confirm, "la confirmation");
  const bool denied = !questions.Ask(change.deny, "la confirmation");
  if (confirmed && denied) return questions.Result(value, CvVerdict::kConfirmed);
  if (questions.NoneAnswered()) return questions.Result(value, CvVerdict::kNoAnswer);
  // The opposite answered alone is the old value still there.
  return questions.Result(value, confirmed ? CvVerdict::kFalseAnswer : CvVerdict::kNotConfirmed);
}

CvResult Make(ServiceTrack& service, int cv, std::uint8_t value, const Change& change) {
  CvResult result;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    result = ChangeOnce(service, cv, value, change);
    if (Final(result)) break;
  }
  return result;
}

std::string Byte(std::uint8_t value) { return std::to_string(value); }

}  // namespace

CvResult ReadCv(ServiceTrack& service, int cv) {
  CvResult result;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    result = ReadOnce(service, cv);
    if (Final(result)) break;
  }
  return result;
}

CvResult WriteCv(ServiceTrack& service, int cv, std::uint8_t value) {
  return Make(service, cv, value,
              {WriteBytePacket(cv, value), VerifyBytePacket(cv, value),
               VerifyBytePacket(cv, static_cast<std::uint8_t>(~value))});
}

CvResult WriteCvBit(ServiceTrack& service, int cv, int position, bool value) {
  return Make(service, cv, value ? 1 : 0,
              {WriteBitPacket(cv, position, value), VerifyBitPacket(cv, position, value),
               VerifyBitPacket(cv, position, !value)});
}

std::string DescribeFailure(const CvResult& result, const track::AnswerLimits& limits) {
  switch (result.verdict) {
    case CvVerdict::kConfirmed: return "confirmé (" + Byte(result.value) + ")";
    case CvVerdict::kNoAnswer:
      return "aucun décodeur n'a répondu : " + DescribeHearing(result.hearing, limits) +
             " ; un décodeur se tait aussi pour un CV qu'il n'a pas, ou qu'il ne laisse pas "
             "écrire";
    case CvVerdict::kFalseAnswer:
      return "la ligne d'acquittement a répondu à tout, même à une valeur que le CV ne peut pas "
             "avoir en même temps (capteur trop sensible, ou qui prend le courant des paquets pour "
             "une réponse)";
    case CvVerdict::kNotConfirmed:
      return "le décodeur n'a pas confirmé la valeur " + Byte(result.value) + " en " +
             std::to_string(kTries) + " essais (à la dernière question restée sans réponse : " +
             DescribeHearing(result.hearing, limits) + ")";
    case CvVerdict::kLineStuck: return DescribeHearing(result.hearing, limits);
  }
  return {};
}

}  // namespace service_mode
