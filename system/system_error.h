// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The floor (system/): what every library above meets of the system: the
// one base of the errors the user sees, errno and numbers in French, the
// monotonic clock, the stop signals held during a write, the helper thread,
// the standard streams checked write by write.
// It knows nothing of the track, the files or the window.

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace sys {

// The one base of every error the user can see: what() is the whole
// message for the user, in French. A file or a device the program could not
// use (FileError, track::PortError, a failed system call) is also named, as
// the program names it, with the errno behind it, or 0 for a file that was
// read but holds what the program cannot use. The others (text the user
// typed, a decoder that did not confirm, the machine losing the timing)
// name nothing and carry 0.
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(const std::string& message) : SystemError({}, 0, message) {}
  SystemError(std::string subject, int error, const std::string& message)
      : std::runtime_error(message),
        subject_(std::move(subject)),
        code_(error, std::system_category()) {}

  const std::string& subject() const { return subject_; }
  const std::error_code& code() const { return code_; }
  int error() const { return code_.value(); }

 private:
  std::string subject_;
  std::error_code code_;
};

// "Impossible d'ouvrir /dev/parport0 : accès refusé.": a failed system call
// told as every message of the program tells one. `doing` is what was being
// done, with its object as the user knows it ("de lire le fichier
// « loco1.txt » (dans /tmp)"); `subject` is the file or device, if any, for
// a cause that lies on its way (a missing folder).
std::string ErrnoMessage(std::string_view doing, int error, std::string_view subject = {});

// Throws the kind of SystemError given (SystemError, FileError,
// track::PortError) for a
// failed system call on `subject`, with ErrnoMessage and the advice after
// it, if any.
template <typename Kind>
[[noreturn]] void ThrowFromErrno(std::string subject, std::string_view doing, int error,
                                 std::string_view advice = {}) {
  std::string message = ErrnoMessage(doing, error, subject) + std::string(advice);
  throw Kind(std::move(subject), error, message);
}

}  // namespace sys
