// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "bench/press_delays.h"
#include "bench/stats.h"
#include "bench/timed_presses.h"

namespace bench {

// The outputs the benchmark drives, each built by the program's own station
// from the track options that name it.
enum class Output {
  kParallel,       // --virtual: the virtual parallel port, the clocked signal
  kVirtualSerial,  // --virtual-serial
  kPty,            // --port serial:/dev/pts/N --power none
};

// Packets taken good of those read.
struct Share {
  int good = -1;  // -1: nobody read them
  int all = 0;
};

struct DrivingFigures {
  Usage usage;
  int policy = -1;          // of the driving thread
  std::size_t presses = 0;  // made by the driver
  PressDelays delays;       // with a trace only
  std::int64_t underruns = 0;
  std::int64_t longestLate = -1;   // ns past the writer's mark; -1 off the serial line
  std::int64_t queuedAtLeast = 0;  // ns the writer kept queued at least, at the end
  std::int64_t spoilt = 0;
  Share decoder;   // the virtual decoder's
  Share trace;     // read back from the trace by the track decoder
  Share ptyBytes;  // the bytes of the pty's master, framed again at the rate
  std::size_t ptyOverflow = 0;
  // Sampled after each speed packet, ms: the queue by the writer's own
  // account, and the virtual adapter's modelled FIFO (kernel and chip).
  Sample writerQueue{std::vector<double>{}};
  Sample fifoQueue{std::vector<double>{}};
  std::size_t fifoMostBytes = 0;
  std::string rateNote;  // what the program says of the rate, on a serial line
  std::string portName;
};

// Operation mode for `seconds` on `output`, as the window runs it, with a
// driver who presses the speed buttons now and then; with a trace when
// `traced`, from which the delays of the presses are read.
DrivingFigures Drive(Output output, bool traced, std::int64_t seconds, unsigned seed);

}  // namespace bench
