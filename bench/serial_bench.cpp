// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line against the parallel port, with the program's own parts:
// operation mode run as the window runs it, on the station built from the
// track options, on the real monotonic clock, driven by a scripted driver
// who presses the speed buttons at random moments. For each output:
// - the processor time of the driving thread while it drives, as a share of
//   one core, over a run without a trace (goal on the serial line: 2 %);
// - the time from a key press to its first packet on the wire, over a run
//   with a trace (goal: 100 ms): on the serial line the wire time of the
//   packet's first cell, computed from the rate and the writes; on the
//   parallel port the time of its first write;
// - the underruns, the spoilt packets and the share of packets taken good;
// - on the serial line, the queue the writer keeps and, on the virtual
//   adapter, the modelled FIFO.
// Then what a pty adds between a write and the master's read of it.
//
// --load N runs N busy processes of the benchmark's own beside it.
// build/bin/serial_bench [--seconds 20] [--load N] [--output parallel|virtual-serial|pty]...

#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bench/busy_load.h"
#include "bench/driving_run.h"
#include "bench/pty_line.h"
#include "track/virtual/virtual_serial_line.h"

namespace {

using bench::Output;

constexpr unsigned kSeed = 28;
constexpr int kPtyWrites = 400;
constexpr std::size_t kPtyWriteBytes = 32;           // about one packet's
constexpr std::int64_t kPtyWriteGapMicros = 25'000;  // as the writer paces them

struct Options {
  std::int64_t seconds = 20;
  int load = 0;
  std::vector<Output> outputs;
};

int Usage() {
  std::fprintf(stderr,
               "usage: serial_bench [--seconds N] [--load N] "
               "[--output parallel|virtual-serial|pty]...\n");
  return 2;
}

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (word == "--seconds") {
      options.seconds = std::strtol(value.c_str(), nullptr, 10);
      if (options.seconds < 2) return std::nullopt;
    } else if (word == "--load") {
      options.load = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      if (options.load < 0) return std::nullopt;
    } else if (word == "--output" && value == "parallel") {
      options.outputs.push_back(Output::kParallel);
    } else if (word == "--output" && value == "virtual-serial") {
      options.outputs.push_back(Output::kVirtualSerial);
    } else if (word == "--output" && value == "pty") {
      options.outputs.push_back(Output::kPty);
    } else {
      return std::nullopt;
    }
  }
  if (options.outputs.empty()) {
    options.outputs = {Output::kParallel, Output::kVirtualSerial, Output::kPty};
  }
  return options;
}

const char* PolicyName(int policy) {
  switch (policy) {
    case SCHED_OTHER: return "SCHED_OTHER (no real-time priority)";
    case SCHED_FIFO: return "SCHED_FIFO (real-time priority)";
    case SCHED_RR: return "SCHED_RR (real-time priority)";
    default: return "other";
  }
}

double Percent(std::int64_t part, std::int64_t whole) {
  return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

std::string ShareText(const bench::Share& share) {
  if (share.good < 0) return "-";
  char text[96];
  std::snprintf(text, sizeof text, "%d of %d good (%.2f %%)", share.good, share.all,
                Percent(share.good, share.all));
  return text;
}

void PrintHeading(Output output) {
  switch (output) {
    case Output::kParallel:
      std::printf(
          "\n== parallel port: the virtual port (--virtual), the clocked signal ==\n"
          "   the port stands in for the hardware: its decoder reads every write in the\n"
          "   driving thread, which spins on the clock anyway\n");
      break;
    case Output::kVirtualSerial:
      std::printf(
          "\n== serial line: the virtual serial adapter (--virtual-serial) ==\n"
          "   a stand-in for the device: its figures are those of the program's writer and\n"
          "   pacing, not of a USB chip's FIFO or of a UART's\n");
      break;
    case Output::kPty:
      std::printf(
          "\n== serial line: a pty (--port serial:/dev/pts/N --power none) ==\n"
          "   a pty carries the bytes, not their timing: the wire times are the writer's own\n"
          "   account from the rate, and the bytes read from the master are framed again at\n"
          "   the rate, back to back\n");
      break;
  }
}

void PrintProcessor(Output output, const bench::DrivingFigures& f) {
  std::printf("   driving thread: %s\n", PolicyName(f.policy));
  std::printf(
      "   processor time while driving (run without a trace, %.1f s): %.2f %% of one core for\n"
      "   the driving thread, %.2f %% for the whole process%s\n",
      static_cast<double>(f.usage.wall) / 1e9, Percent(f.usage.thread, f.usage.wall),
      Percent(f.usage.process, f.usage.wall),
      output == Output::kParallel ? "" : "; goal: at most 2 % on the serial line");
  std::printf("   underruns %lld, spoilt packets %lld; virtual decoder: %s; pty bytes: %s\n",
              static_cast<long long>(f.underruns), static_cast<long long>(f.spoilt),
              ShareText(f.decoder).c_str(), ShareText(f.ptyBytes).c_str());
}

void PrintDelays(Output output, const bench::DrivingFigures& f) {
  const bench::Sample& d = f.delays.delays;
  std::printf(
      "   key press to its first good packet on the wire (run with a trace;\n"
      "   %s): %zu presses, %zu timed: mean %.1f ms, median %.1f ms,\n"
      "   longest %.1f ms; goal: at most 100 ms. Presses whose packet went out good only\n"
      "   after the next press, or never: %d\n",
      output == Output::kParallel ? "its first write, measured"
                                  : "its first cell's wire time, computed",
      f.presses, d.size(), bench::Mean(d), d.Median(), d.Max(), f.delays.unmatched);
  std::printf("   underruns %lld, spoilt packets %lld; trace: %s; virtual decoder: %s\n",
              static_cast<long long>(f.underruns), static_cast<long long>(f.spoilt),
              ShareText(f.trace).c_str(), ShareText(f.decoder).c_str());
}

void PrintLate(const bench::DrivingFigures& f) {
  if (f.longestLate < 0) return;
  std::printf(
      "   the writer came back at most %.2f ms past its mark (20 ms queued at first, %.1f ms at\n"
      "   the end of the run)\n",
      static_cast<double>(f.longestLate) / 1e6, static_cast<double>(f.queuedAtLeast) / 1e6);
}

void PrintQueues(const bench::DrivingFigures& f) {
  if (f.writerQueue.size() == 0) return;
  std::printf(
      "   queue ahead of the wire after each speed packet, by the writer's account: median\n"
      "   %.1f ms, longest %.1f ms\n",
      f.writerQueue.Median(), f.writerQueue.Max());
  if (f.fifoQueue.size() == 0) return;
  std::printf(
      "   the adapter's modelled FIFO (kernel queue and chip, %zu bytes): median %.1f ms,\n"
      "   longest %.1f ms, at most %zu bytes not yet on the wire\n",
      track::kVirtualFifoBytes, f.fifoQueue.Median(), f.fifoQueue.Max(), f.fifoMostBytes);
}

void DriveOutput(Output output, const Options& options) {
  PrintHeading(output);
  std::fflush(stdout);
  const bench::DrivingFigures quiet = bench::Drive(output, false, options.seconds, kSeed);
  if (!quiet.portName.empty()) std::printf("   device: %s\n", quiet.portName.c_str());
  if (!quiet.rateNote.empty()) std::printf("   the program says: %s\n", quiet.rateNote.c_str());
  PrintProcessor(output, quiet);
  PrintLate(quiet);
  PrintQueues(quiet);
  std::fflush(stdout);
  const bench::DrivingFigures traced = bench::Drive(output, true, options.seconds, kSeed + 1);
  PrintDelays(output, traced);
  PrintLate(traced);
  if (traced.ptyBytes.good >= 0)
    std::printf("   pty bytes: %s\n", ShareText(traced.ptyBytes).c_str());
  std::fflush(stdout);
}

void PrintPtyDelay() {
  const bench::Sample delay =
      bench::MeasurePtyDelay(kPtyWrites, kPtyWriteBytes, kPtyWriteGapMicros);
  std::printf(
      "\n== what a pty adds: a write of %zu bytes on the slave to the master's read of them ==\n"
      "   %zu writes %lld ms apart: median %.0f µs, 99th percentile %.0f µs, longest %.0f µs\n",
      kPtyWriteBytes, delay.size(), static_cast<long long>(kPtyWriteGapMicros / 1000),
      delay.Median(), delay.Percentile(99), delay.Max());
}

void PrintWhoAndWhere(const Options& options, const bench::BusyLoad& load) {
  const passwd* user = ::getpwuid(::geteuid());
  std::printf("serial_bench: user %s (uid %d), %ld processors, runs of %lld s\n",
              user != nullptr ? user->pw_name : "?", static_cast<int>(::geteuid()),
              ::sysconf(_SC_NPROCESSORS_ONLN), static_cast<long long>(options.seconds));
  if (options.load == 0) {
    std::printf("load: none\n");
  } else {
    std::printf("load: %d busy processes of the benchmark's own, PIDs", options.load);
    for (const pid_t child : load.children()) std::printf(" %d", static_cast<int>(child));
    std::printf("\n");
  }
  std::printf(
      "operation mode as the window runs it: the station built from the track options, the\n"
      "monotonic clock, a scripted driver (a speed button pressed at a random moment every\n"
      "32 passes or a little more), a window that shows nothing; no X11 key state\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ReadOptions(argc, argv);
  if (!options) return Usage();
  const bench::BusyLoad load(options->load);
  PrintWhoAndWhere(*options, load);
  try {
    for (const Output output : options->outputs) DriveOutput(output, *options);
    PrintPtyDelay();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "serial_bench: %s\n", error.what());
    return 1;
  }
  std::printf(
      "\nNot measured here, for want of hardware: a USB adapter's own FIFO (256 to 1,024 bytes)\n"
      "and its driver's transfers, a 16550's FIFO, what TIOCOUTQ shows on a real tty, and the\n"
      "time a real UART takes to start a byte it is handed.\n");
  return 0;
}
