// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "track/port/port_error.h"

namespace track {
namespace {

std::string OpenAdvice(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return " Ajoutez votre utilisateur au groupe lp (« sudo adduser $USER lp »), puis "
             "fermez la session et rouvrez-la.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return " Vérifiez que les modules parport_pc et ppdev sont chargés "
             "(« sudo modprobe parport_pc ppdev »).";
    case EBUSY: return " Un autre programme utilise le port.";
    default: return "";
  }
}

[[noreturn]] void ThrowPortErrno(const std::string& device, const char* doing, int error) {
  sys::ThrowFromErrno<PortError>(device, std::string(doing) + " " + device, error,
                                 OpenAdvice(error));
}

}  // namespace

std::filesystem::path FindParportAt(unsigned base, const std::filesystem::path& parportInfo) {
  std::error_code error;
  std::filesystem::directory_iterator ports(parportInfo, error);
  if (error) {
    throw PortError(parportInfo.string(), error.value(),
                    "Ce noyau n'offre pas de port parallèle (" + parportInfo.string() +
                        " est absent). Chargez les modules parport_pc et ppdev "
                        "(« sudo modprobe parport_pc ppdev »).");
  }
  for (const auto& port : ports) {
    std::ifstream baseAddress(port.path() / "base-addr");
    unsigned found = 0;
    if (baseAddress >> found && found == base) {
      return std::filesystem::path("/dev") / port.path().filename();
    }
  }
  throw PortError(parportInfo.string(), ENODEV,
                  "Aucun port parallèle à l'adresse " + std::to_string(base) +
                      " n'est connu du noyau. Indiquez le port avec --port /dev/parportN.");
}

PpdevPort::PpdevPort(std::filesystem::path device, std::filesystem::path parportInfo)
    : device_(std::move(device)), parportInfo_(std::move(parportInfo)) {}

PpdevPort::~PpdevPort() { Close(); }

void PpdevPort::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, PPRELEASE);
  ::close(fd_);
  fd_ = -1;
}

void PpdevPort::Open() {
  if (device_.empty()) device_ = FindParportAt(kPortAddress, parportInfo_);
  const std::string name = device_.string();
  const int fd = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) ThrowPortErrno(name, "d'ouvrir", errno);
  // Exclusive access keeps a printer driver from writing between our bits;
  // when one holds the port already, a shared claim still works.
  ::ioctl(fd, PPEXCL);
  if (::ioctl(fd, PPCLAIM) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowPortErrno(name, "de réserver", error);
  }
  fd_ = fd;
}

void PpdevPort::Write(std::uint8_t value) {
  unsigned char byte = value;
  if (::ioctl(fd_, PPWDATA, &byte) != 0) ThrowPortErrno(Name(), "d'écrire sur", errno);
}

void PpdevPort::WriteFromTrap(std::uint8_t value) noexcept {
  unsigned char byte = value;
  ::ioctl(fd_, PPWDATA, &byte);
}

std::uint8_t PpdevPort::ReadStatus() {
  unsigned char status = 0;
  if (::ioctl(fd_, PPRSTATUS, &status) != 0) ThrowPortErrno(Name(), "de lire l'état de", errno);
  return status;
}

std::string PpdevPort::Name() const {
  return device_.empty() ? "le port parallèle à l'adresse 888" : device_.string();
}

}  // namespace track
