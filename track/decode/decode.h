// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The track decoder: reads a trace (a VCD file with a signal wire and,
// optionally, a track power wire) and finds what a locomotive decoder on the
// rails would receive, following the NMRA rules for the signal, the bits and
// the packets. The layers, each in its own file: the VCD reader, the
// half-bits of the powered signal, the bit rules (widened for sampled
// recordings), the packet readers, what packets mean, runs of identical
// packets, and timing statistics. Everything streams: memory does not grow
// with the length of the trace.

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "track/decode/packet.h"
#include "track/decode/packet_decoder.h"
#include "track/decode/runs.h"
#include "track/decode/timing_stats.h"

namespace track::decode {

struct DecodeOptions {
  std::string signal = "D0";
  std::optional<std::string> power;         // none: "D1" if the trace has it
  std::string ack = "ACK";                  // the acknowledgement line, if the trace has it
  std::optional<Picoseconds> samplePeriod;  // none: from the grid of the changes
};

struct DecodeResult {
  bool powerWire = false;
  bool ackWire = false;
  Picoseconds samplePeriod = 0;
  Picoseconds end = 0;  // the last time of the trace
  TimingSummary timing;
};

// Reads the whole trace and tells `out` every packet and power cut, in time
// order. `source` names the trace in messages. Throws sys::FileError (its
// message in French, naming the trace) when the trace cannot be read, is no
// VCD, or lacks the wires asked for.
DecodeResult Decode(std::istream& in, const std::string& source, const DecodeOptions& options,
                    DecodeListener& out);
DecodeResult DecodeFile(const std::filesystem::path& file, const DecodeOptions& options,
                        DecodeListener& out);

// The same, kept in memory: for tests and short traces.
std::vector<Packet> DecodePackets(std::istream& in, const DecodeOptions& options = {});
std::vector<Packet> DecodePacketsOfFile(const std::filesystem::path& file,
                                        const DecodeOptions& options = {});
std::vector<TrackEvent> DecodeEvents(std::istream& in, const DecodeOptions& options = {});
std::vector<TrackEvent> DecodeEventsOfFile(const std::filesystem::path& file,
                                           const DecodeOptions& options = {});

}  // namespace track::decode
