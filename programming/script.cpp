// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/script.h"

#include <array>
#include <string>
#include <vector>

#include "dcc/cells.h"
#include "programming/address_file_write.h"
#include "programming/packets.h"
#include "system/file_error.h"
#include "track/signal/good_packets.h"

namespace programming {
namespace {

// The script as the user watches it: F1 lights up and goes out at the stored
// address, the decoder is reset, the new address goes into CV 1 and into
// loco1.txt, the decoder is reset again, the power is cut so that it starts
// afresh, and F1 lights up and goes out at the new address.
// clang-format off
constexpr std::array<Phase, 8> kScript{{
    //name                                                      loco1.txt                      F1         line on a cleared area sends                       times
    {"F1 allumée à l'adresse enregistrée",                      AddressFile::kLeave,           F1::kKeep, "",                    Sends::kFunctionPacket,       500},
    {"F1 éteinte à l'adresse enregistrée",                      AddressFile::kLeave,           F1::kOff,  "paquets F1 off",      Sends::kFunctionPacket,       100},
    {"réinitialisation du décodeur",                            AddressFile::kLeave,           F1::kKeep, "",                    Sends::kResetPacket,          200},
    {"écriture de la nouvelle adresse en CV 1",                 AddressFile::kLeave,           F1::kKeep, "paquets de service",  Sends::kWritePacket,          500},
    {"enregistrement de la nouvelle adresse, réinitialisation", AddressFile::kStoreNewAddress, F1::kKeep, "",                    Sends::kResetPacket,          200},
    {"relecture de l'adresse, coupure du circuit",              AddressFile::kReadBack,        F1::kOn,   "coupure du circuit",  Sends::kPowerCut,       1'000'000},
    {"F1 allumée à la nouvelle adresse",                        AddressFile::kLeave,           F1::kKeep, "paquets F1 on",       Sends::kFunctionPacket,       200},
    {"F1 éteinte à la nouvelle adresse",                        AddressFile::kLeave,           F1::kOff,  "paquets F1 off",      Sends::kFunctionPacket,       100},
}};
// clang-format on

// loco1.txt failed while the track is powered and the write packets may
// already have reached the decoder: the power goes off before anything else,
// then the user learns that the decoder and the file may disagree.
[[noreturn]] void StopOnAddressFile(ProgrammingRun& run, const Phase& phase,
                                    const sys::FileError& error, std::string_view fileState) {
  run.signal.WriteLines(kPowerOff);
  throw sys::FileError(
      error.file(), error.error(),
      "Programmation interrompue à l'étape « " + std::string(phase.name) +
          " » : le décodeur a peut-être déjà pris la nouvelle adresse " +
          std::to_string(run.newAddress) + ", mais " + std::string(fileState) + "\n" +
          error.what() +
          "\nLe circuit est coupé ; réglez le problème du fichier, puis recommencez la "
          "programmation.");
}

constexpr const char* kNotStored = "le fichier « loco1.txt » ne la contient pas.";
constexpr const char* kNotReadBack =
    "le fichier « loco1.txt », qui devait la contenir, n'a pas pu être relu.";

void ReadBackAddress(ProgrammingRun& run, const Phase& phase) {
  try {
    run.AddressCells = run.folder.ReadAddressCells();
  } catch (const sys::FileError& error) {
    StopOnAddressFile(run, phase, error, kNotReadBack);
  }
}

PacketCells CellsOf(const ProgrammingRun& run) {
  return {run.AddressCells, run.FunctionCells, run.FunctionCheckCells, run.NewAddressCells,
          run.WriteCheckCells};
}

// Each packet goes out with its run of zero-bits; a spoilt one is sent
// again, so the phase delivers its count of good ones.
void SendRepeatedly(ProgrammingRun& run, const Phase& phase, const PhasePacket& packet) {
  track::SendGoodPackets(run.signal, "l'étape « " + std::string(phase.name) + " »", phase.times,
                         run.resent, [&] { return SendPacketWithGap(run.signal, packet); });
}

// With a current sensor, the line is read in the zero-bits after each write
// packet: a line that moves there shows a sensor is wired, even before any
// verify. A zero-bit is read once in each half, or more often in a half the
// signal stretches.
constexpr int kReadingsPerZeroBit = 4;
void SendWritePackets(ProgrammingRun& run, const Phase& phase, const PhasePacket& packet) {
  if (run.listening == nullptr) return SendRepeatedly(run, phase, packet);
  std::vector<track::AckSample> heard;
  heard.reserve(kReadingsPerZeroBit * packet.frame.zeroBitsAfter);
  track::SendGoodPackets(
      run.signal, "l'étape « " + std::string(phase.name) + " »", phase.times, run.resent, [&] {
        const bool whole = run.signal.SendPacket(packet.frame.preamble, packet.bytes());
        heard.clear();
        track::SendGapListening(run.signal, *run.listening, packet.frame.zeroBitsAfter, heard);
        for (const auto& sample : heard)
          run.lineMovedWhileWriting = run.lineMovedWhileWriting || sample.active;
        return whole;
      });
}

void Send(ProgrammingRun& run, const Phase& phase) {
  const auto packet = PacketOf(phase.sends, CellsOf(run));
  if (!packet) return SendPowerCut(run.signal, phase);
  if (phase.sends == Sends::kWritePacket) return SendWritePackets(run, phase, *packet);
  SendRepeatedly(run, phase, *packet);
}

void ShowPhase(ProgrammingRun& run, const Phase& phase) {
  run.FunctionCells = FunctionFor(phase, run.FunctionCells);
  // Either may have changed: the address read back, or the function.
  ComputeFunctionCheckCells(run);
  if (!phase.announce.empty()) {
    run.services.ClearTextArea();
    run.services.PrintLine(phase.announce);
  }
}

// The new address goes into loco1.txt while the phase's reset packets go
// out, and is in place before the phase ends. A disk slower than the
// phase's count (a USB stick, a network folder, a disk spinning up) gets
// more of them: the line never rests at DC on the rails while the file is
// written.
void StoreWhileSending(ProgrammingRun& run, const Phase& phase) {
  const auto storing = run.startAddressWrite(run.folder, run.NewAddressCells);
  ShowPhase(run, phase);
  Send(run, phase);
  const auto reset = PacketOf(Sends::kResetPacket, CellsOf(run));
  while (!storing->Ended()) SendPacketWithGap(run.signal, *reset);
  try {
    storing->Finish();
  } catch (const sys::FileError& error) {
    StopOnAddressFile(run, phase, error, kNotStored);
  }
}

}  // namespace

std::span<const Phase> Script() { return kScript; }

std::optional<PhasePacket> PacketOf(Sends sends, const PacketCells& cells) {
  // The function and reset packets: two bytes and their check; the write
  // packet: the instruction, the CV, the value and their check.
  constexpr std::size_t kShortPacketBytes = 3;
  constexpr std::size_t kWritePacketBytes = 4;
  switch (sends) {
    case Sends::kFunctionPacket:
      return PhasePacket{
          kFunctionFrame, {cells.address, cells.function, cells.functionCheck}, kShortPacketBytes};
    case Sends::kResetPacket:
      return PhasePacket{kResetFrame, {kResetCells, kResetCells, kResetCells}, kShortPacketBytes};
    case Sends::kWritePacket:
      return PhasePacket{kWriteFrame,
                         {WriteInstructionCells, WriteCvCells, cells.newAddress, cells.writeCheck},
                         kWritePacketBytes};
    case Sends::kPowerCut: break;
  }
  return std::nullopt;
}

BitCells FunctionFor(const Phase& phase, const BitCells& before) {
  switch (phase.function) {
    case F1::kKeep: break;
    case F1::kOn: return kF1OnCells;
    case F1::kOff: return kF1OffCells;
  }
  return before;
}

bool SendPacketWithGap(track::Signal& signal, const PhasePacket& packet) {
  const bool whole = signal.SendPacket(packet.frame.preamble, packet.bytes());
  signal.SendGap(packet.frame.zeroBitsAfter);
  return whole;
}

void SendPowerCut(track::Signal& signal, const Phase& phase) {
  for (int i = 0; i < phase.times; ++i) signal.WriteLines(kPowerOff);
}

void ComputeFunctionCheckCells(ProgrammingRun& run) {
  run.FunctionCheckCells = dcc::XorCells({run.AddressCells, run.FunctionCells});
}

void RunPhase(ProgrammingRun& run, const Phase& phase) {
  switch (phase.addressFile) {
    case AddressFile::kLeave: break;
    case AddressFile::kStoreNewAddress: return StoreWhileSending(run, phase);
    case AddressFile::kReadBack: ReadBackAddress(run, phase); break;
  }
  ShowPhase(run, phase);
  Send(run, phase);
}

}  // namespace programming
