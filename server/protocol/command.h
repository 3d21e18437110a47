// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The station's protocol (server/protocol/): the text commands that JMRI,
// Engine Driver and the other throttles send, each `<opcode args>`, read
// into the typed commands below with every number checked against what
// the track takes, and the text of the replies. Plain code over strings:
// it knows nothing of sockets, threads or the track, so that the engine
// carries the commands out and the fuzzer reads any bytes with it.

#include <optional>
#include <variant>

namespace server::protocol {

// The numbers a command may carry.
inline constexpr int kLowestCab = 1;
inline constexpr int kHighestCab = 10239;  // long addresses reach 10239
inline constexpr int kLowestCv = 1;
inline constexpr int kHighestCv = 1024;
inline constexpr int kHighestValue = 255;
inline constexpr int kHighestBit = 7;
inline constexpr int kHighestFunction = 28;
inline constexpr int kEmergencyStop = -1;  // the speed of an emergency stop
inline constexpr int kTopSpeed = 126;
// What a client may number its register or its programming call with,
// which the replies give back.
inline constexpr int kHighestTag = 32767;

// <s>: the power, then the identity.
struct Status {
  bool operator==(const Status&) const = default;
};

// <#>: how many cabs the station drives at once.
struct CabCount {
  bool operator==(const CabCount&) const = default;
};

// Where <1 …> and <0 …> are aimed; there is one track output, which all
// of them switch, and the reply names the one asked.
enum class PowerTarget { kAll, kMain, kProgramming, kJoin };

// <1>, <0>, <1 MAIN>, <0 PROG>, <1 JOIN> …
struct Power {
  bool on = false;
  PowerTarget target = PowerTarget::kAll;
  bool operator==(const Power&) const = default;
};

// <t cab speed dir>, or the older <t reg cab speed dir>: speed 0 to 126,
// kEmergencyStop for an emergency stop.
struct Throttle {
  int cab = 0;
  int speed = 0;
  bool forward = true;
  std::optional<int> reg;
  bool operator==(const Throttle&) const = default;
};

// <t cab>: the cab's state, asked for (Engine Driver takes the cab so).
struct AskCab {
  int cab = 0;
  bool operator==(const AskCab&) const = default;
};

// <- cab>: the cab is no longer refreshed; <->: no cab is.
struct ForgetCab {
  std::optional<int> cab;
  bool operator==(const ForgetCab&) const = default;
};

// <!>: every cab stops at once.
struct StopAll {
  bool operator==(const StopAll&) const = default;
};

// <F cab fn 0|1>
struct SetFunction {
  int cab = 0;
  int function = 0;
  bool on = false;
  bool operator==(const SetFunction&) const = default;
};

// <f cab byte [byte]>: the instruction byte of a function group as the
// decoder takes it: 100 F0 F4 F3 F2 F1, 1011 F8 F7 F6 F5, 1010 F12 F11 F10
// F9, or 222 then F20 to F13, 223 then F28 to F21.
struct FunctionGroup {
  int cab = 0;
  int instruction = 0;
  std::optional<int> data;  // of the two-byte forms
  bool operator==(const FunctionGroup&) const = default;
};

// <D SPEED28>, <D SPEED128>, and the same with C.
struct SpeedSteps {
  int steps = 128;
  bool operator==(const SpeedSteps&) const = default;
};

// The two numbers some clients give a programming command, which the
// reply repeats: <R cv n s> → <r n|s|cv value>.
struct CallTag {
  int number = 0;
  int sub = 0;
  bool operator==(const CallTag&) const = default;
};

// The programming track.
// <R>: the address the decoder answers to.
struct ReadAddress {
  bool operator==(const ReadAddress&) const = default;
};
// <R cv>, <R cv n s>
struct ReadCv {
  int cv = 0;
  std::optional<CallTag> tag;
  bool operator==(const ReadCv&) const = default;
};
// <V cv value>: the CV read, the value the client expects asked first.
struct VerifyCv {
  int cv = 0;
  int value = 0;
  bool operator==(const VerifyCv&) const = default;
};
// <V cv bit value>
struct VerifyCvBit {
  int cv = 0;
  int bit = 0;
  bool value = false;
  bool operator==(const VerifyCvBit&) const = default;
};
// <W cv value>, <W cv value n s>
struct WriteCv {
  int cv = 0;
  int value = 0;
  std::optional<CallTag> tag;
  bool operator==(const WriteCv&) const = default;
};
// <B cv bit value>, <B cv bit value n s>
struct WriteCvBit {
  int cv = 0;
  int bit = 0;
  bool value = false;
  std::optional<CallTag> tag;
  bool operator==(const WriteCvBit&) const = default;
};
// <W address>: the decoder given an address, short or long.
struct WriteAddress {
  int address = 0;
  bool operator==(const WriteAddress&) const = default;
};

// On the main track, to one cab: <w cab cv value>, <b cab cv bit value>.
struct WriteOnMain {
  int cab = 0;
  int cv = 0;
  int value = 0;
  bool operator==(const WriteOnMain&) const = default;
};
struct WriteBitOnMain {
  int cab = 0;
  int cv = 0;
  int bit = 0;
  bool value = false;
  bool operator==(const WriteBitOnMain&) const = default;
};

using Command =
    std::variant<Status, CabCount, Power, Throttle, AskCab, ForgetCab, StopAll, SetFunction,
                 FunctionGroup, SpeedSteps, ReadAddress, ReadCv, VerifyCv, VerifyCvBit, WriteCv,
                 WriteCvBit, WriteAddress, WriteOnMain, WriteBitOnMain>;

// Whether the command runs on the programming track.
bool IsProgramming(const Command& command);

}  // namespace server::protocol
