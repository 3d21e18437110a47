// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// A client of a line protocol over TCP on the loopback, as the tests and
// the benchmarks drive the station: it sends text as given and reads the
// replies back a line at a time, every wait bounded. It knows nothing of
// the station's code.
class LineClient {
 public:
  using Timeout = std::chrono::milliseconds;
  static constexpr Timeout kDefaultTimeout{10'000};

  // Connects to 127.0.0.1:`port`; `receiveBuffer` > 0 sets a small socket
  // buffer first, for a client that stops reading. Throws
  // std::runtime_error when it cannot.
  explicit LineClient(std::uint16_t port, int receiveBuffer = 0);
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  // Throws std::runtime_error when the connection refuses the bytes.
  void Send(std::string_view text);

  // The next line without its newline; nothing once `timeout` has passed
  // or the station closed the connection.
  std::optional<std::string> ReadLine(Timeout timeout = kDefaultTimeout);

  // Reads lines until one equals `line`, within `timeout` in all; the
  // lines read on the way are kept in `skipped` when asked. False if it
  // never came.
  bool WaitFor(std::string_view line, Timeout timeout = kDefaultTimeout,
               std::string* skipped = nullptr);

  // Whether the station closes the connection within `timeout`; lines
  // still on their way are read and dropped.
  bool ClosedWithin(Timeout timeout);

  // Whether a line arrives within `timeout`.
  bool Quiet(Timeout timeout);

  // Reads every line that has arrived, without waiting: how many.
  int DrainLines();
  bool closed() const { return closed_; }

 private:
  // Reads what has arrived into buffer_; false at the end of the
  // connection or the deadline.
  bool Fill(std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace testing_support
