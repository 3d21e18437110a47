#pragma once

#include <stdexcept>
#include <string>

#include "store/system_error.h"

namespace store {

// A data file or a trace that could not be read or written, or that does
// not hold what the program needs. what() is the whole message for the
// user, naming the file.
class FileError : public SystemError {
 public:
  using SystemError::SystemError;

  const std::string& file() const { return subject(); }
};

// Text typed by the user that the program refuses. what() says why.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace store
