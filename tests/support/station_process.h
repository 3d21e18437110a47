// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// quendra-station run as a child in a folder, its standard output and
// error in out.txt and err.txt there, listening on a port of the loopback
// the system chose: the tests and the benchmarks drive it over TCP. Ended
// by a trap sent to its own pid, every wait bounded; one still running
// when the object goes is killed.
class StationProcess {
 public:
  // Starts `program` with `arguments` and `--listen 127.0.0.1:0`, and waits
  // for the line that gives the port. Throws std::runtime_error when the
  // station ends or says nothing of its port within 20 s.
  StationProcess(const std::filesystem::path& folder, const std::string& program,
                 const std::vector<std::string>& arguments);
  ~StationProcess();
  StationProcess(const StationProcess&) = delete;
  StationProcess& operator=(const StationProcess&) = delete;

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends `trap` and waits for the end: the exit status, 128 plus the
  // trap's number when one ended it, -1 when it was still running after
  // `timeout` (it is then killed).
  int Stop(int trap, std::chrono::seconds timeout = std::chrono::seconds(30));

  std::string err() const;  // what it wrote on its standard error so far

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace testing_support
