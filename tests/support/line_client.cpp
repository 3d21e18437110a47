// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/line_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& doing) {
  throw std::runtime_error(doing + ": " + std::strerror(errno));
}

}  // namespace

LineClient::LineClient(std::uint16_t port, int receiveBuffer)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) Fail("socket");
  if (receiveBuffer > 0 &&
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) < 0) {
    ::close(fd_);
    Fail("SO_RCVBUF");
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    const int error = errno;
    ::close(fd_);
    errno = error;
    Fail("connect to 127.0.0.1:" + std::to_string(port));
  }
}

LineClient::~LineClient() { ::close(fd_); }

void LineClient::Send(std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      Fail("send");
    }
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
}

bool LineClient::Fill(Clock::time_point deadline) {
  if (closed_) return false;
  const auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  pollfd polled{fd_, POLLIN, 0};
  const int ready = ::poll(&polled, 1, static_cast<int>(left.count()));
  if (ready <= 0) return ready < 0 && errno == EINTR;
  char bytes[4096];
  const ssize_t got = ::recv(fd_, bytes, sizeof bytes, 0);
  if (got <= 0) {
    closed_ = got == 0 || errno != EINTR;
    return !closed_;
  }
  buffer_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

std::optional<std::string> LineClient::ReadLine(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

bool LineClient::WaitFor(std::string_view line, Timeout timeout, std::string* skipped) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<Timeout>(deadline - Clock::now());
    const auto read = ReadLine(std::max(left, Timeout(0)));
    if (!read) return false;
    if (*read == line) return true;
    if (skipped) *skipped += *read + "\n";
  }
}

bool LineClient::ClosedWithin(Timeout timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!closed_ && Clock::now() < deadline) {
    buffer_.clear();
    Fill(deadline);
  }
  return closed_;
}

int LineClient::DrainLines() {
  pollfd polled{fd_, POLLIN, 0};
  while (!closed_ && ::poll(&polled, 1, 0) == 1) {
    char bytes[4096];
    const ssize_t got = ::recv(fd_, bytes, sizeof bytes, 0);
    if (got <= 0) {
      closed_ = got == 0 || errno != EINTR;
      continue;
    }
    buffer_.append(bytes, static_cast<std::size_t>(got));
  }
  int lines = 0;
  for (auto end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
    buffer_.erase(0, end + 1);
    ++lines;
  }
  return lines;
}

bool LineClient::Quiet(Timeout timeout) { return !ReadLine(timeout).has_value(); }

}  // namespace testing_support
