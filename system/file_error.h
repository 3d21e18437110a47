// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/system_error.h"

namespace sys {

// A data file or a trace that could not be read or written, or that does
// not hold what the program needs. what() is the whole message for the
// user, naming the file.
class FileError : public SystemError {
 public:
  using SystemError::SystemError;

  const std::string& file() const { return subject(); }
};

// "« loco1.txt » (dans /home/paul/train)": the file as the user knows it.
std::string DescribeFile(const std::filesystem::path& path);

// A bit of file content fit to quote in a message: at most 40 characters
// of it, then "…"; a control byte, or a byte that is not part of a whole
// UTF-8 character, is shown as its escape ("\x89"), so the message stays
// text whatever the file held.
std::string Printable(std::string_view text);

// Text typed by the user that the program refuses. what() says why.
class InputError : public SystemError {
 public:
  using SystemError::SystemError;
};

}  // namespace sys
