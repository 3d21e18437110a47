// SPDX-License-Identifier: GPL-3.0-or-later
#include "programming/address_programming.h"

#include "dcc/cv_numbers.h"
#include "programming/new_address.h"
#include "programming/packets.h"
#include "programming/script.h"
#include "programming/service_mode/service_packets.h"
#include "programming/service_mode/service_track.h"
#include "run/print_line.h"
#include "run/run_timing.h"
#include "run/spoilt_line.h"
#include "store/address_entry.h"
#include "track/signal/timing.h"

namespace programming {
namespace {

// Everything up to the first bit. Every read and every refusal happens here,
// so a run that stops early has sent nothing and written no file.
void Prepare(ProgrammingRun& run) {
  run.signal.Start(run::ReadRunTiming(run.services, run.signal, run.folder));

  run.AddressCells = run.folder.ReadAddressCells();
  run.FunctionCells = kF1OnCells;
  ComputeFunctionCheckCells(run);

  run.newAddress = ReadNewAddress(run.services.NewAddressText());
  run.services.PrintLine(run::Line("adresse=", run.newAddress));
  run.NewAddressCells = NewAddressCellsFor(run.newAddress);
  run.WriteCheckCells = WriteCheckCellsFor(run.NewAddressCells);
  run.services.PrintLine("paquets F1 on");
}

// The decoder in service mode again, asked whether CV 1 holds the new
// address. Said on the text area either way; a decoder that did not confirm
// stops the run with the track cut.
void Confirm(ProgrammingRun& run) {
  run.services.ClearTextArea();
  run.services.PrintLine("vérification de l'adresse " + std::to_string(run.newAddress));
  ServiceTrack service(run.signal, *run.listening);
  track::Hearing hearing =
      service.Ask(VerifyBytePacket(dcc::kCvShortAddress, static_cast<std::uint8_t>(run.newAddress)),
                  "la vérification de l'adresse");
  if (hearing.heard == track::Heard::kLineNeverMoved && run.lineMovedWhileWriting) {
    hearing.heard = track::Heard::kNoAnswer;
  }
  if (hearing.heard == track::Heard::kAnswer) {
    run.services.PrintLine("le décodeur a confirmé l'adresse " + std::to_string(run.newAddress));
    return;
  }
  run.signal.WriteLines(kPowerOff);
  const std::string said = "le décodeur n'a pas confirmé l'adresse " +
                           std::to_string(run.newAddress) + " : " + DescribeHearing(hearing);
  run.services.PrintLine(said);
  throw NotConfirmed("Programmation non confirmée : " + said +
                     ".\nLe circuit est coupé. « loco1.txt » contient déjà l'adresse " +
                     std::to_string(run.newAddress) +
                     ", mais le décodeur a peut-être gardé l'ancienne : vérifiez la locomotive "
                     "sur la voie de programmation, puis recommencez.");
}

// The power goes off before the message box, which waits for the user.
void Finish(ProgrammingRun& run) {
  run.services.PrintLine("fin de la programmation");
  run.signal.WriteLines(kPowerOff);
  run::PrintSpoiltPackets(run.services, run.signal.spoiltPackets(), run.resent);
  run.services.ShowMessage("Programmation effectuée");
  run.services.HideProgrammingControls();
}

}  // namespace

void OpenAddressProgramming(run::WindowServices& services, const store::DataFolder& folder) {
  services.FillNewAddress(store::ReadStoredAddress(folder));
  services.ShowProgrammingControls();
}

void RunAddressProgramming(run::WindowServices& services, track::Signal& signal,
                           const store::DataFolder& folder, track::AckListening* listening) {
  ProgrammingRun run{services, signal, folder};
  run.listening = listening;
  const track::RunEnd end(signal);
  Prepare(run);
  try {
    for (const Phase& phase : Script()) RunPhase(run, phase);
    if (listening != nullptr) Confirm(run);
  } catch (...) {
    run::PrintSpoiltPackets(run.services, run.signal.spoiltPackets(), run.resent);
    throw;
  }
  Finish(run);
}

}  // namespace programming
