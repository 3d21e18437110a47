// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dcc/bit_cells.h"
#include "dcc/preambles.h"
#include "track/ack/acknowledgement.h"
#include "track/ack/listening.h"
#include "track/signal/good_packets.h"
#include "track/signal/signal.h"

// programming/service_mode/: talking to the decoder on the programming
// track in service mode, as the NMRA's S-9.2.3 sets it out. The direct-mode
// packets of any CV (service_packets.h), the exchange that asks the decoder
// one thing and hears its answer on the current sensor (here), and the
// reads and writes of whole CVs built on it (cv_access.h). It knows the
// track only as a Signal and an AckListening, and nothing of the window or
// of the data files, so the window's programming and quendra-cv share it
// and the tests run it on recorders.

namespace service_mode {

using dcc::BitCells;

// How a decoder is spoken to in service mode. After the track is powered,
// reset packets while it wakes up (20 at least): valid packets that ask
// nothing of it, and the fewest one-bits a packet can have.
// Then for each question or write: reset packets that put it in service
// mode (3 at least), the command packets (5 at least), then reset packets
// for the time it needs to answer and recover (6 at least). Every packet
// has the long preamble of service mode, 20 one-bits at least and two
// more, and a few zero-bits after it: the line is read all along, through
// the packets too, so the packets can follow each other closely, as a
// decoder that leaves service mode 20 ms after the last one it took wants.
struct ServiceModeFrame {
  int preamble;
  int zeroBitsAfter;
  int powerOnPackets;
  int resetsBefore;
  int commands;
  int recovery;

  int packetsPerAsk() const { return resetsBefore + commands + recovery; }
};
inline constexpr ServiceModeFrame kServiceMode{dcc::kLongPreamble + 2, 4, 20, 3, 5, 6};

// A decoder leaves service mode once 20 ms have passed since the last valid
// reset or service-mode packet it took, a packet counting at its end bit.
inline constexpr std::int64_t kServiceModeLapse = 20 * track::kMillisecond;
// The most this program lets pass between the ends of two packets of one
// exchange, a margin below that for the decoder's own clock. The longest
// service-mode packet (a verify of CV 1 with value 0) lasts 13.2 ms; with
// 4 zero-bits (1.4 ms), a rest of a real-time run (about 1.2 ms) and the
// planner's delay (kMostServicePacketDelay), packets end 17.3 ms apart at
// most, which leaves 1.7 ms for a stall no plan foresaw.
inline constexpr std::int64_t kMostPacketSpacing = 19 * track::kMillisecond;
inline constexpr std::int64_t kMostServicePacketDelay = 1'500'000;

// How many times over the packets of one question may go out, the question
// started over from its resets as often as that allows, before the machine
// is said unable to keep the rhythm: twice what a count of packets sent
// again in place may take, as each new start repeats those before the one
// lost.
inline constexpr int kSendingsPerAskPacket = 2 * track::kSendingsPerPacket;

// The programming track in service mode: the bit layer, the current sensor
// and the limits an answer is held to. While it lives, the signal's planner
// holds a packet back by kMostServicePacketDelay at most, and reset packets
// keep the decoder in service mode while a line slow to report its answer
// (a serial line's) is waited for after each question.
class ServiceTrack {
 public:
  ServiceTrack(track::Signal& signal, track::AckListening& listening,
               const track::AnswerLimits& limits = {},
               const ServiceModeFrame& frame = kServiceMode);
  ~ServiceTrack();
  ServiceTrack(const ServiceTrack&) = delete;
  ServiceTrack& operator=(const ServiceTrack&) = delete;

  // The packets after the track is powered, before the first question:
  // none listened to, as a decoder waking up may draw current.
  void PowerOn();

  // Sends `command` with the resets around it and judges what the line did
  // from the end of the first command packet on. A packet the machine
  // spoilt, or one that ended more than kMostPacketSpacing after the one
  // before, may have put the decoder out of service mode: the question
  // starts over from its resets, and what the line did meanwhile is
  // forgotten. Past kSendingsPerAskPacket, the track is cut and track::TimingLost
  // thrown. `what` names the question in the user's words, for that
  // message ("la vérification du CV 29").
  track::Hearing Ask(std::span<const BitCells> command, std::string_view what);

  // The readings of the last Ask.
  const std::vector<track::AckSample>& heard() const { return heard_; }
  track::Signal& signal() { return signal_; }
  const track::AnswerLimits& limits() const { return limits_; }
  // Packets sent again for spoilt or late ones, since the track was set up.
  std::int64_t resent() const { return resent_; }
  // Questions asked since the track was set up, those asked again included.
  std::int64_t asked() const { return asked_; }

 private:
  // Whether the whole exchange went out, every packet whole and on time.
  bool TryAsk(std::span<const BitCells> command);
  bool SendRun(std::span<const BitCells> bytes, int count);
  bool SendListened(std::span<const BitCells> bytes);
  [[noreturn]] void StopAsking(std::string_view what);

  track::Signal& signal_;
  track::AckListening& listening_;
  track::AnswerLimits limits_;
  ServiceModeFrame frame_;
  std::vector<track::AckSample> heard_;
  std::int64_t resent_ = 0;
  std::int64_t asked_ = 0;
  // Of the exchange under way, and of the question's attempts.
  std::optional<std::int64_t> lastEnd_;
  std::int64_t windowStart_ = 0;
  std::int64_t windowEnd_ = 0;
  int sent_ = 0;
  int attempts_ = 0;
  int spoilt_ = 0;
  int late_ = 0;
  std::int64_t longestSpacing_ = 0;
};

// What the line said, in the user's words, for a sentence that begins with
// what was asked: "…: aucune réponse du décodeur".
std::string DescribeHearing(const track::Hearing& hearing, const track::AnswerLimits& limits = {});

// "6,0 ms"
std::string Milliseconds(std::int64_t nanoseconds);

}  // namespace service_mode
