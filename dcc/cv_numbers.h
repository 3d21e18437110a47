// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace dcc {

// The configuration variables (CVs) of a locomotive decoder that the
// program reads, writes or explains, by their numbers in the NMRA
// standards. A decoder has CV 1 to 1024; direct mode reaches every one.
inline constexpr int kLowestCv = 1;
inline constexpr int kHighestCv = 1024;

inline constexpr int kCvShortAddress = 1;
inline constexpr int kCvStartVoltage = 2;
inline constexpr int kCvAcceleration = 3;
inline constexpr int kCvDeceleration = 4;
inline constexpr int kCvTopVoltage = 5;
inline constexpr int kCvMidVoltage = 6;
inline constexpr int kCvVersion = 7;  // read only
inline constexpr int kCvMaker = 8;    // read only; writing 8 resets the decoder
inline constexpr int kCvLongAddressHigh = 17;
inline constexpr int kCvLongAddressLow = 18;
inline constexpr int kCvConsistAddress = 19;
inline constexpr int kCvConfiguration = 29;

// The value written to CV 8 that puts every CV back to its factory value.
inline constexpr int kFactoryResetValue = 8;

// The bits of CV 29.
inline constexpr int kConfigReversed = 0;     // the locomotive's directions swapped
inline constexpr int kConfigSpeedSteps = 1;   // 28 or 128 speed steps; clear: 14
inline constexpr int kConfigAnalog = 2;       // runs on a DC track too
inline constexpr int kConfigRailCom = 3;      // answers the command station
inline constexpr int kConfigSpeedTable = 4;   // the speed table of CV 67 to 94
inline constexpr int kConfigLongAddress = 5;  // drives by CV 17 and 18, not CV 1

// The long addresses, 128 to 10239: CV 17 holds the two top bits set and the
// high six bits of the address (192 to 231), CV 18 its low byte. Below 128 a
// decoder takes a short address in CV 1, from 1 to 127.
inline constexpr int kLowestShortAddress = 1;
inline constexpr int kHighestShortAddress = 127;
inline constexpr int kHighestLongAddress = 10239;
inline constexpr int kLongAddressMark = 192;

}  // namespace dcc
