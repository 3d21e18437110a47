#pragma once

#include <stdexcept>
#include <string>

namespace track {

// The port could not be opened or written. what() is the message for the
// user in French, naming the device, the cause and what to do about it.
class PortError : public std::runtime_error {
 public:
  PortError(std::string device, int error, const std::string& message)
      : std::runtime_error(message), device_(std::move(device)), error_(error) {}

  const std::string& device() const { return device_; }
  int error() const { return error_; }

 private:
  std::string device_;
  int error_;
};

}  // namespace track
