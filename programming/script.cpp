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

// One packet with its run of zero-bits; whether it went out whole.
bool SendOne(ProgrammingRun& run, const Frame& frame, std::span<const BitCells> bytes) {
  const bool whole = run.signal.SendPacket(frame.preamble, bytes);
  run.signal.SendGap(frame.zeroBitsAfter);
  return whole;
}

// Each packet goes out with its run of zero-bits; a spoilt one is sent
// again, so the phase delivers its count of good ones.
void SendRepeatedly(ProgrammingRun& run, const Phase& phase, const Frame& frame,
                    std::span<const BitCells> bytes) {
  track::SendGoodPackets(run.signal, "l'étape « " + std::string(phase.name) + " »", phase.times,
                         run.resent, [&] { return SendOne(run, frame, bytes); });
}

// With a current sensor, the line is read in the zero-bits after each write
// packet: a line that moves there shows a sensor is wired, even before any
// verify. A zero-bit is read once in each half, or more often in a half the
// signal stretches.
constexpr int kReadingsPerZeroBit = 4;
void SendWritePackets(ProgrammingRun& run, const Phase& phase) {
  const std::array bytes{WriteInstructionCells, WriteCvCells, run.NewAddressCells,
                         run.WriteCheckCells};
  if (run.listening == nullptr) return SendRepeatedly(run, phase, kWriteFrame, bytes);
  std::vector<track::AckSample> heard;
  heard.reserve(kReadingsPerZeroBit * kWriteFrame.zeroBitsAfter);
  track::SendGoodPackets(
      run.signal, "l'étape « " + std::string(phase.name) + " »", phase.times, run.resent, [&] {
        const bool whole = run.signal.SendPacket(kWriteFrame.preamble, bytes);
        heard.clear();
        track::SendGapListening(run.signal, *run.listening, kWriteFrame.zeroBitsAfter, heard);
        for (const auto& sample : heard)
          run.lineMovedWhileWriting = run.lineMovedWhileWriting || sample.active;
        return whole;
      });
}

void Send(ProgrammingRun& run, const Phase& phase) {
  switch (phase.sends) {
    case Sends::kFunctionPacket: {
      const std::array bytes{run.AddressCells, run.FunctionCells, run.FunctionCheckCells};
      return SendRepeatedly(run, phase, kFunctionFrame, bytes);
    }
    case Sends::kResetPacket: {
      constexpr std::array bytes{kResetCells, kResetCells, kResetCells};
      return SendRepeatedly(run, phase, kResetFrame, bytes);
    }
    case Sends::kWritePacket: return SendWritePackets(run, phase);
    case Sends::kPowerCut:
      for (int i = 0; i < phase.times; ++i) run.signal.WriteLines(kPowerOff);
      return;
  }
}

void ShowPhase(ProgrammingRun& run, const Phase& phase) {
  if (phase.function == F1::kOn) run.FunctionCells = kF1OnCells;
  if (phase.function == F1::kOff) run.FunctionCells = kF1OffCells;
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
  constexpr std::array bytes{kResetCells, kResetCells, kResetCells};
  while (!storing->Ended()) SendOne(run, kResetFrame, bytes);
  try {
    storing->Finish();
  } catch (const sys::FileError& error) {
    StopOnAddressFile(run, phase, error, kNotStored);
  }
}

}  // namespace

std::span<const Phase> Script() { return kScript; }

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
