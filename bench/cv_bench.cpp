// SPDX-License-Identifier: GPL-3.0-or-later
// How long quendra-cv takes on this machine: the time to read one CV (bit
// by bit, then confirmed) and to run dump (twelve CVs), each on one
// power-up of the virtual programming track, with the clock-timed signal
// and the virtual decoder answering, as `quendra-cv --virtual --ack ack`
// runs them. The counts of packets the machine spoilt, which were sent
// again, go with each figure: they are what makes the time vary.
//
// build/bin/cv_bench [--reads N] (3 reads of CV 29 by default, then one dump).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/stats.h"
#include "tests/support/temp_folder.h"
#include "tools/cv/cv_command.h"

namespace {

struct Run {
  double seconds = 0;
  long long spoilt = 0;
  int status = -1;
  std::string err;
};

Run RunOnce(std::vector<std::string_view> commands) {
  std::vector<std::string_view> words{"--virtual", "--ack", "ack"};
  words.insert(words.end(), commands.begin(), commands.end());
  const tools::CvCommandLine line = tools::ParseCvCommandLine(words);
  testing_support::TempFolder folder;
  track::Station station(line.track, tools::CvStationEnds(), store::RefuseTraceOverDataFile);
  std::ostringstream out;
  std::ostringstream err;
  const auto start = std::chrono::steady_clock::now();
  Run run;
  run.status = tools::RunCvCommands(line, station, store::DataFolder(folder.path()), out, err);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.spoilt = station.signal().spoiltPackets();
  run.err = err.str();
  return run;
}

std::string FirstLine(const char* file, const char* starting) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(starting, 0) == 0) return line;
  }
  return "?";
}

void Print(const char* what, const Run& run) {
  if (run.status == tools::kCvAllConfirmed) {
    std::printf("%-22s %6.2f s, %lld packets spoilt and sent again\n", what, run.seconds,
                run.spoilt);
  } else {
    std::printf("%-22s not done (status %d) after %.2f s: %s", what, run.status, run.seconds,
                run.err.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int reads = 3;
  if (argc == 3 && std::string(argv[1]) == "--reads") reads = std::max(1, std::atoi(argv[2]));
  std::printf("%s; %ld processors; load average %s\n",
              FirstLine("/proc/cpuinfo", "model name").c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              FirstLine("/proc/loadavg", "").c_str());
  std::vector<double> readTimes;
  for (int i = 0; i < reads; ++i) {
    const Run read = RunOnce({"read", "29"});
    Print("read 29 (one CV)", read);
    if (read.status == tools::kCvAllConfirmed) readTimes.push_back(read.seconds);
  }
  if (!readTimes.empty()) {
    const bench::Sample sample(readTimes);
    std::printf("one CV: median %.2f s, from %.2f to %.2f s over %zu reads\n", sample.Median(),
                sample.Min(), sample.Max(), sample.size());
  }
  Print("dump (twelve CVs)", RunOnce({"dump"}));
  return 0;
}
