#pragma once

#include <stdexcept>
#include <string>

namespace store {

// A data file that could not be read or written, or that does not hold what
// the program needs. what() is the whole message for the user, in French,
// naming the file; error() is the errno behind it, or 0 for a file that was
// read but holds bad content.
class FileError : public std::runtime_error {
 public:
  FileError(std::string file, int error, const std::string& message)
      : std::runtime_error(message), file_(std::move(file)), error_(error) {}

  const std::string& file() const { return file_; }
  int error() const { return error_; }

 private:
  std::string file_;
  int error_;
};

// Text typed by the user that the program refuses. what() says why.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace store
