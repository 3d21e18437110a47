// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dcc/bit_cells.h"
#include "dcc/preambles.h"
#include "track/ack/acknowledgement.h"
#include "track/ack/listening.h"
#include "track/signal/signal.h"

// programming/service_mode/: talking to the decoder on the programming
// track in service mode, as the NMRA's S-9.2.3 sets it out. The direct-mode
// packets of any CV (service_packets.h), the exchange that asks the decoder
// one thing and hears its answer on the current sensor (here), and the
// reads and writes of whole CVs built on it (cv_access.h). It knows the
// track only as a Signal and an AckListening, and nothing of the window or
// of the data files, so the window's programming and quendra-cv share it
// and the tests run it on recorders.

namespace programming {

using dcc::BitCells;

// How a decoder is spoken to in service mode. After the track is powered,
// reset packets while it wakes up (20 at least): valid packets that ask
// nothing of it, and the fewest one-bits a packet can have.
// Then for each question or write: reset packets that put it in service
// mode (3 at least), the command packets (5 at least), then reset packets
// for the time it needs to answer and recover (6 at least). Each count is
// of packets that went out whole: one the machine spoilt is sent again.
// Every packet has the long preamble of service mode, 20 one-bits at least
// and two more, and is followed by zero-bits during which the line is read:
// ten milliseconds and more, so a whole answer fits after any packet.
struct ServiceModeFrame {
  int preamble;
  int zeroBitsAfter;
  int powerOnPackets;
  int resetsBefore;
  int commands;
  int recovery;

  int packetsPerAsk() const { return resetsBefore + commands + recovery; }
};
inline constexpr ServiceModeFrame kServiceMode{dcc::kLongPreamble + 2, 30, 20, 3, 5, 6};

// The programming track in service mode: the bit layer, the current sensor
// and the limits an answer is held to.
class ServiceTrack {
 public:
  ServiceTrack(track::Signal& signal, track::AckListening& listening,
               const track::AnswerLimits& limits = {});

  // The packets after the track is powered, before the first question:
  // none listened to, as a decoder waking up may draw current.
  void PowerOn();

  // Sends `command` with the resets around it and judges what the line did
  // from the end of the first command packet on. `what` names it in the
  // user's words, for the message should the machine spoil too many
  // packets ("la vérification du CV 29").
  track::Hearing Ask(std::span<const BitCells> command, std::string_view what);

  // The readings of the last Ask.
  const std::vector<track::AckSample>& heard() const { return heard_; }
  track::Signal& signal() { return signal_; }
  const track::AnswerLimits& limits() const { return limits_; }
  // Packets sent again for spoilt ones, since the track was set up.
  std::int64_t resent() const { return resent_; }
  // Questions asked since the track was set up, those asked again included.
  std::int64_t asked() const { return asked_; }

 private:
  void SendListened(std::span<const BitCells> bytes, int count, std::string_view what);

  track::Signal& signal_;
  track::AckListening& listening_;
  track::AnswerLimits limits_;
  std::vector<track::AckSample> heard_;
  std::int64_t resent_ = 0;
  std::int64_t asked_ = 0;
};

// What the line said, in the user's words, for a sentence that begins with
// what was asked: "…: aucune réponse du décodeur".
std::string DescribeHearing(const track::Hearing& hearing, const track::AnswerLimits& limits = {});

// "6,0 ms"
std::string Milliseconds(std::int64_t nanoseconds);

}  // namespace programming
