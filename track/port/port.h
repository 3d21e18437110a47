// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The port room (track/port/): the interface every driver of the parallel
// port shares, the drivers of the real ports (ppdev, direct I/O), the status
// lines a current sensor may use, and TrackPort, the one door every write of
// the program goes through. It knows nothing of bits, packets or time: what
// goes through the door and when is the signal's business.

#include <cstdint>
#include <string>

namespace track {

// The data register of the parallel port at I/O address 888 (0x378). Only
// D0 (pin 2, the signal level) and D1 (pin 3, track power) carry meaning,
// so the program writes one of four values (LineValue below).
// The register is a latch: a value stays on the lines until the next write,
// also after the device is closed or the program ends.
//
// A driver puts values on the register; TrackPort decides when to open it
// and what to write when it lets go. Drivers cannot be copied: each owns its
// device.
class Port {
 public:
  Port() = default;
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  virtual ~Port() = default;

  // Gets the device ready; throws PortError naming it and the cause.
  virtual void Open() = 0;
  // Puts the value on the lines before it returns. Throws PortError.
  virtual void Write(std::uint8_t value) = 0;
  // The same from a trap handler: no exception, no allocation; a failure
  // is ignored, as the program is ending and nothing is left to tell.
  virtual void WriteFromTrap(std::uint8_t value) noexcept = 0;
  // The status register, the one after the data register: the input pins
  // 10 to 13 and 15 as the port reads them (busy, pin 11, inverted). Read
  // only where a decoder's answer is listened for, never on the timing
  // path. Throws PortError.
  virtual std::uint8_t ReadStatus() = 0;
  // Lets the device go; Open may be called again afterwards.
  virtual void Close() = 0;
  // The device as the user names it, for messages.
  virtual std::string Name() const = 0;
};

inline constexpr unsigned kPortAddress = 888;
inline constexpr unsigned kStatusAddress = kPortAddress + 1;

// The status register of a port with nothing on its inputs: the pins float
// high, which busy shows as 0.
inline constexpr std::uint8_t kIdleStatus = 0x78;

// D1: set while bits go out, cleared to cut the track.
inline constexpr std::uint8_t kTrackPowerLine = 2;

// The four values the program writes. A plain enum over the register's byte,
// so a value goes wherever a byte for the register does.
enum LineValue : std::uint8_t {
  kPowerOff = 0,    // D0 and D1 clear: the track is cut
  kTestLevel = 1,   // D0 alone, the track unpowered: the test button's level
                    // and the high half of the calibration's square wave
  kSignalLow = 2,   // power on, D0 low: the first half of a bit
  kSignalHigh = 3,  // power on, D0 high: the second half
};

}  // namespace track
