// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/port/direct_io_port.h"

#include <cerrno>

#include "track/port/port_error.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QUENDRA_HAS_PORT_IO 1
#endif

namespace track {

#ifdef QUENDRA_HAS_PORT_IO
namespace {

constexpr unsigned long kRegisters = 2;  // data, then status

}  // namespace
#endif

DirectIoPort::~DirectIoPort() { Close(); }

void DirectIoPort::Close() {
#ifdef QUENDRA_HAS_PORT_IO
  if (granted_) ::ioperm(kPortAddress, kRegisters, 0);
#endif
  granted_ = false;
}

void DirectIoPort::Open() {
#ifdef QUENDRA_HAS_PORT_IO
  if (::ioperm(kPortAddress, kRegisters, 1) == 0) {
    granted_ = true;
    return;
  }
  const int error = errno;
  std::string advice;
  if (error == EPERM) {
    advice =
        " L'accès direct demande les droits root ou CAP_SYS_RAWIO ; sinon utilisez ppdev (sans "
        "--port io).";
  } else if (error == ENOSYS) {
    advice =
        " Ce noyau est construit sans accès direct aux ports : utilisez ppdev (sans --port io).";
  }
  sys::ThrowFromErrno<PortError>(Name(), "d'accéder à " + Name(), error, advice);
#else
  throw PortError(Name(), ENOSYS,
                  "L'accès direct aux ports d'entrée-sortie n'existe que sur les processeurs x86 ; "
                  "utilisez ppdev (sans --port io).");
#endif
}

void DirectIoPort::Write(std::uint8_t value) {
#ifdef QUENDRA_HAS_PORT_IO
  ::outb(value, kPortAddress);
#else
  (void)value;
#endif
}

std::uint8_t DirectIoPort::ReadStatus() {
#ifdef QUENDRA_HAS_PORT_IO
  return ::inb(kStatusAddress);
#else
  return kIdleStatus;
#endif
}

std::string DirectIoPort::Name() const { return "l'adresse d'entrée-sortie 888"; }

}  // namespace track
