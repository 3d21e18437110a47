// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/protocol/replies.h"

namespace server::protocol {
namespace {

// The version of the protocol's station that the commands are those of.
constexpr std::string_view kProtocolStation = "DCC-EX V-5.0.0";
constexpr std::string_view kBoard = "Quendra";
constexpr std::string_view kShield = "PC";

constexpr int kForwardStop = 128;
constexpr int kReverseStop = 0;
constexpr int kEmergencyStopOffset = 1;

std::string Line(const std::string& body) { return "<" + body + ">\n"; }

std::string N(int value) { return std::to_string(value); }

std::string Tagged(const CallTag& tag, const std::string& rest) {
  return Line("r " + N(tag.number) + "|" + N(tag.sub) + "|" + rest);
}

}  // namespace

std::string PowerReply(bool on, PowerTarget target) {
  std::string body = on ? "p1" : "p0";
  switch (target) {
    case PowerTarget::kAll: break;
    case PowerTarget::kMain: body += " MAIN"; break;
    case PowerTarget::kProgramming: body += " PROG"; break;
    case PowerTarget::kJoin: body += " JOIN"; break;
  }
  return Line(body);
}

std::string IdentityReply(std::string_view programVersion) {
  return Line("i" + std::string(kProtocolStation) + " / " + std::string(kBoard) + " / " +
              std::string(kShield) + " / G-" + std::string(programVersion));
}

std::string CabCountReply(int cabs) { return Line("# " + N(cabs)); }

int SpeedByte(int speed, bool forward) {
  const int base = forward ? kForwardStop : kReverseStop;
  if (speed == kEmergencyStop) return base + kEmergencyStopOffset;
  if (speed == 0) return base;
  return base + kEmergencyStopOffset + speed;
}

std::string CabReply(int cab, int slot, int speedByte, std::uint32_t functions) {
  return Line("l " + N(cab) + " " + N(slot) + " " + N(speedByte) + " " + std::to_string(functions));
}

std::string CvReply(int cv, int value) { return Line("v " + N(cv) + " " + N(value)); }

std::string CvBitReply(int cv, int bit, int value) {
  return Line("v " + N(cv) + " " + N(bit) + " " + N(value));
}

std::string CvWrittenReply(int cv, int value, const std::optional<CallTag>& tag) {
  if (tag) return Tagged(*tag, N(cv) + " " + N(value));
  return Line("r " + N(cv) + " " + N(value));
}

std::string CvReadReply(int cv, int value, const CallTag& tag) {
  return Tagged(tag, N(cv) + " " + N(value));
}

std::string CvBitWrittenReply(int cv, int bit, int value, const std::optional<CallTag>& tag) {
  const std::string rest = N(cv) + " " + N(bit) + " " + N(value);
  if (tag) return Tagged(*tag, rest);
  return Line("r0|0|" + rest);
}

std::string AddressReadReply(int address) { return Line("r " + N(address)); }

std::string AddressWrittenReply(int address) { return Line("w " + N(address)); }

}  // namespace server::protocol
