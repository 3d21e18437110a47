// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_tty.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "track/port/port_error.h"
#include "track/serial/serial_rate.h"

namespace track::serial {
namespace {

std::string DevicesByIdAdvice(const std::filesystem::path& devicesById) {
  std::error_code error;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(devicesById, error)) {
    names.push_back(entry.path().string());
  }
  if (names.empty()) {
    return " Aucun adaptateur USB-série n'est branché (" + devicesById.string() +
           " est vide) ; un port de la carte mère se nomme /dev/ttyS0, /dev/ttyS1…";
  }
  std::sort(names.begin(), names.end());
  std::string advice = " Les adaptateurs série branchés sont :";
  for (const auto& name : names) advice += " " + name;
  return advice + ".";
}

std::string OpenAdvice(int error, const std::filesystem::path& devicesById) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return DevicesByIdAdvice(devicesById);
    case EACCES:
    case EPERM:
      return " Ajoutez votre utilisateur au groupe dialout (« sudo adduser $USER dialout »), "
             "puis fermez la session et rouvrez-la.";
    case EBUSY: return " Un autre programme utilise déjà ce port : fermez-le, puis réessayez.";
    default: return "";
  }
}

std::string IoAdvice(int error) {
  if (error == EIO || error == ENODEV || error == ENXIO) {
    return " L'adaptateur a-t-il été débranché ? Rebranchez-le, puis recommencez.";
  }
  return "";
}

bool HasNoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

[[noreturn]] void ThrowNoModemLines(const std::string& device, int error) {
  throw PortError(device, error,
                  device +
                      " n'a pas de lignes de modem (RTS, DTR, CTS…) : la voie ne peut pas "
                      "y être alimentée ni coupée, ni l'acquittement y être lu. Pour un tel "
                      "périphérique, --power none fait le signal sans ligne d'alimentation ; "
                      "la voie ne pourra alors pas être coupée par le programme.");
}

int ModemOutputBit(ModemOutput output) {
  return output == ModemOutput::kRts ? TIOCM_RTS : TIOCM_DTR;
}

// A high pin is a deasserted line on a TTL adapter.
unsigned long PinRequest(bool high) { return high ? TIOCMBIC : TIOCMBIS; }

}  // namespace

SerialTty::SerialTty(std::filesystem::path device, std::filesystem::path usbSerialDevices,
                     std::filesystem::path devicesById)
    : device_(std::move(device)),
      devicesById_(std::move(devicesById)),
      reports_(device_, std::move(usbSerialDevices)) {}

SerialTty::~SerialTty() {
  try {
    Close();
  } catch (const PortError&) {
    // The owner did not close the device and nothing is left to tell: the
    // latency timer stays short until the adapter is unplugged, which costs
    // the adapter a few more USB transfers and the track nothing.
  }
}

UartRate SerialTty::Open(int baud) {
  Close();
  const std::string name = Name();
  // Without O_NONBLOCK a board's UART would wait here for DCD, until
  // CLOCAL is set below.
  const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    sys::ThrowFromErrno<PortError>(name, "d'ouvrir " + name, error,
                                   OpenAdvice(error, devicesById_));
  }
  try {
    fd_ = fd;
    // A file that is no tty refuses this too; the line settings below tell
    // the user what it is.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
      const int error = errno;
      sys::ThrowFromErrno<PortError>(name, "de réserver " + name, error);
    }
    const UartRate rate = SetTrackLine(fd, name, baud);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      const int error = errno;
      sys::ThrowFromErrno<PortError>(name, "de régler " + name, error);
    }
    reportInterval_ = reports_.Interval();
    return rate;
  } catch (...) {
    ::close(fd);
    fd_ = -1;
    throw;
  }
}

void SerialTty::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  reports_.PutBack();
}

void SerialTty::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      sys::ThrowFromErrno<PortError>(Name(), "d'écrire sur " + Name(), error, IoAdvice(error));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

void SerialTty::Drain() {
  // TCSBRK with a non-zero argument waits for the queue to empty, as
  // tcdrain does, without sending a break.
  while (::ioctl(fd_, TCSBRK, 1) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    sys::ThrowFromErrno<PortError>(Name(), "d'attendre la fin de l'envoi sur " + Name(), error,
                                   IoAdvice(error));
  }
}

void SerialTty::Discard() {
  if (::ioctl(fd_, TCFLSH, TCOFLUSH) == 0) return;
  const int error = errno;
  sys::ThrowFromErrno<PortError>(Name(), "de vider la file d'envoi de " + Name(), error,
                                 IoAdvice(error));
}

void SerialTty::HoldTxLow(bool low) {
  if (::ioctl(fd_, low ? TIOCSBRK : TIOCCBRK) == 0) return;
  const int error = errno;
  sys::ThrowFromErrno<PortError>(Name(), "de régler la ligne TX de " + Name(), error,
                                 IoAdvice(error));
}

void SerialTty::SetPin(ModemOutput output, bool high) {
  int bit = ModemOutputBit(output);
  if (::ioctl(fd_, PinRequest(high), &bit) == 0) return;
  const int error = errno;
  if (HasNoModemLines(error)) ThrowNoModemLines(Name(), error);
  sys::ThrowFromErrno<PortError>(Name(),
                                 std::string("de régler la ligne ") +
                                     (output == ModemOutput::kRts ? "RTS" : "DTR") + " de " +
                                     Name(),
                                 error, IoAdvice(error));
}

void SerialTty::SetPinAndDiscardFromTrap(ModemOutput output, bool high) noexcept {
  int bit = ModemOutputBit(output);
  ::ioctl(fd_, PinRequest(high), &bit);
  ::ioctl(fd_, TCFLSH, TCOFLUSH);
}

ModemPins SerialTty::ReadPins() {
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
    const int error = errno;
    if (HasNoModemLines(error)) ThrowNoModemLines(Name(), error);
    sys::ThrowFromErrno<PortError>(Name(), "de lire les lignes de modem de " + Name(), error,
                                   IoAdvice(error));
  }
  ModemPins pins = 0;
  const auto highWhenClear = [&](int line, ModemInput input) {
    if ((lines & line) == 0) pins = static_cast<ModemPins>(pins | PinBit(input));
  };
  highWhenClear(TIOCM_CTS, ModemInput::kCts);
  highWhenClear(TIOCM_DSR, ModemInput::kDsr);
  highWhenClear(TIOCM_CAR, ModemInput::kDcd);
  highWhenClear(TIOCM_RNG, ModemInput::kRi);
  return pins;
}

std::optional<ModemCounts> SerialTty::ReadCounts() {
  serial_icounter_struct counts{};
  if (::ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    const int error = errno;
    if (HasNoModemLines(error)) return std::nullopt;
    sys::ThrowFromErrno<PortError>(Name(), "de lire les compteurs de " + Name(), error,
                                   IoAdvice(error));
  }
  ModemCounts result;
  const auto put = [&](ModemInput input, int count) {
    result.transitions[static_cast<std::size_t>(input)] = static_cast<std::uint32_t>(count);
  };
  put(ModemInput::kCts, counts.cts);
  put(ModemInput::kDsr, counts.dsr);
  put(ModemInput::kDcd, counts.dcd);
  put(ModemInput::kRi, counts.rng);
  return result;
}

std::int64_t SerialTty::StatusReportInterval() const {
  return fd_ >= 0 ? reportInterval_ : reports_.Interval();
}

std::int64_t SerialTty::ShortenStatusReports(std::int64_t interval) {
  reportInterval_ = reports_.Shorten(interval);
  return reportInterval_;
}

}  // namespace track::serial
