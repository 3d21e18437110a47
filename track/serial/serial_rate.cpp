// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/serial_rate.h"

// <asm/termbits.h> declares termios2 and BOTHER; it must not meet
// <termios.h> in one file.
#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "system/french_numbers.h"
#include "track/port/port_error.h"

namespace track::serial {
namespace {

constexpr std::int64_t kPicosecondsPerSecond = 1'000'000'000'000;

[[noreturn]] void ThrowLineError(const std::string& device, const char* doing, int error) {
  if (error == ENOTTY || error == EINVAL) {
    throw PortError(device, error,
                    "Impossible de régler " + device + " : ce n'est pas un port série. " +
                        "Indiquez un port série, par exemple --port serial:/dev/ttyUSB0.");
  }
  sys::ThrowFromErrno<PortError>(device, std::string(doing) + " " + device, error);
}

void MakeRaw(termios2& line, int baud) {
  line.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY | INPCK);
  line.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  line.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CBAUD |
                                         (CBAUD << IBSHIFT));
  line.c_cflag |= static_cast<tcflag_t>(CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT));
  line.c_ospeed = static_cast<speed_t>(baud);
  line.c_ispeed = static_cast<speed_t>(baud);
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
}

// The 8250 driver answers TIOCGSERIAL with one of these types; the other
// drivers that answer it (USB adapters, the PL011) read back the rate they
// set, or give no clock to divide.
bool IsEightTwoFifty(const serial_struct& info) {
  return info.type >= PORT_8250 && info.type <= PORT_MAX && info.baud_base > 0;
}

}  // namespace

UartRate RateOfDivisor(std::int64_t baudBase, int baud) {
  const std::int64_t divisor = std::max<std::int64_t>(1, (baudBase + baud / 2) / baud);
  return {(kPicosecondsPerSecond * divisor + baudBase / 2) / baudBase};
}

UartRate SetTrackLine(int fd, const std::string& device, int baud) {
  termios2 line{};
  if (::ioctl(fd, TCGETS2, &line) != 0) ThrowLineError(device, "de lire les réglages de", errno);
  MakeRaw(line, baud);
  if (::ioctl(fd, TCSETS2, &line) != 0) ThrowLineError(device, "de régler", errno);
  termios2 set{};
  if (::ioctl(fd, TCGETS2, &set) != 0) ThrowLineError(device, "de lire les réglages de", errno);
  serial_struct info{};
  if (::ioctl(fd, TIOCGSERIAL, &info) == 0 && IsEightTwoFifty(info)) {
    return RateOfDivisor(info.baud_base, baud);
  }
  if (set.c_ospeed == 0) {
    throw PortError(device, EINVAL,
                    "Le pilote de " + device + " n'a pas pris la vitesse de " +
                        sys::FrenchWhole(baud) + " bauds. Essayez un autre adaptateur série.");
  }
  return RateOfBaud(static_cast<double>(set.c_ospeed));
}

}  // namespace track::serial
