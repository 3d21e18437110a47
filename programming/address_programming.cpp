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
#include "run/underrun_line.h"
#include "store/address.h"
#include "store/address_entry.h"
#include "track/signal/timing.h"

namespace programming {
namespace {

// Everything up to the first bit. Every read and every refusal happens here,
// so a run that stops early has sent nothing and written no file.
void Prepare(ProgrammingRun& run) {
  run.signal.Start(run::ReadAndShowRunTiming(run.services, run.signal, run.folder));

  run.AddressCells = run.folder.ReadAddressCells();
  run.storedAddress = store::JoinAddress(run.AddressCells);
  run.FunctionCells = kF1OnCells;
  ComputeFunctionCheckCells(run);

  run.newAddress = ReadNewAddress(run.services.NewAddressText());
  run.services.PrintLine(run::Line("adresse=", run.newAddress));
  run.NewAddressCells = NewAddressCellsFor(run.newAddress);
  run.WriteCheckCells = WriteCheckCellsFor(run.NewAddressCells);
  run.services.PrintLine("paquets F1 on");
}

constexpr const char* kVerifying = "la vérification de l'adresse";

// Cuts the track, says `said` on the text area and stops the run.
[[noreturn]] void StopNotConfirmed(ProgrammingRun& run, const std::string& said) {
  run.signal.WriteLines(kPowerOff);
  run.services.PrintLine(said);
  throw NotConfirmed("Programmation non confirmée : " + said +
                     ".\nLe circuit est coupé. « loco1.txt » contient déjà l'adresse " +
                     std::to_string(run.newAddress) +
                     ", mais le décodeur a peut-être gardé l'ancienne : vérifiez la locomotive "
                     "sur la voie de programmation, puis recommencez.");
}

// Whether a decoder that did not confirm the new address still answers to
// the one loco1.txt held before: then it is on the track and heard, and it
// did not take the script's write packets.
bool KeptStoredAddress(ProgrammingRun& run, service_mode::ServiceTrack& service) {
  if (!run.storedAddress || *run.storedAddress == run.newAddress) return false;
  const auto stored = static_cast<std::uint8_t>(*run.storedAddress);
  return service.Ask(service_mode::VerifyBytePacket(dcc::kCvShortAddress, stored), kVerifying)
             .heard == track::Heard::kAnswer;
}

// A decoder that keeps the service-mode rule of 20 ms between packets never
// holds two of the script's write packets in a row, which come further
// apart; quendra-cv writes the address within that rule.
std::string KeptAddressText(const ProgrammingRun& run) {
  return "il répond toujours à l'adresse " + std::to_string(*run.storedAddress) +
         ", il n'a donc pas pris les paquets d'écriture de la programmation (un décodeur qui "
         "quitte le mode service 20 ms après le dernier paquet ne les prend pas) ; programmez-le "
         "avec « quendra-cv --ack LIGNE address " +
         std::to_string(run.newAddress) + " », LIGNE étant celle donnée à --ack";
}

// The decoder in service mode again, asked whether CV 1 holds the new
// address, then whether it holds its complement: only a decoder that
// answers the first and keeps silent at the second has confirmed, since a
// line that answers everything would answer both. Said on the text area
// either way; anything short of a confirmation stops the run with the
// track cut.
void Confirm(ProgrammingRun& run) {
  const std::string address = std::to_string(run.newAddress);
  run.services.ClearTextArea();
  run.services.PrintLine("vérification de l'adresse " + address);
  service_mode::ServiceTrack service(run.signal, *run.listening, run.limits);
  const auto held = static_cast<std::uint8_t>(run.newAddress);
  track::Hearing hearing =
      service.Ask(service_mode::VerifyBytePacket(dcc::kCvShortAddress, held), kVerifying);
  if (hearing.heard == track::Heard::kLineNeverMoved && run.lineMovedWhileWriting) {
    hearing.heard = track::Heard::kNoAnswer;
  }
  const std::string notConfirmed = "le décodeur n'a pas confirmé l'adresse " + address + " : ";
  if (hearing.heard != track::Heard::kAnswer) {
    if (KeptStoredAddress(run, service)) StopNotConfirmed(run, notConfirmed + KeptAddressText(run));
    StopNotConfirmed(run, notConfirmed + service_mode::DescribeHearing(hearing, run.limits));
  }
  const auto notHeld = static_cast<std::uint8_t>(~held);
  const track::Hearing denial =
      service.Ask(service_mode::VerifyBytePacket(dcc::kCvShortAddress, notHeld), kVerifying);
  if (denial.heard == track::Heard::kLineStuck)
    StopNotConfirmed(run, notConfirmed + service_mode::DescribeHearing(denial, run.limits));
  if (denial.heard == track::Heard::kAnswer) {
    StopNotConfirmed(run, "la ligne d'acquittement répond à toutes les questions, à l'adresse " +
                              address + " comme à " + std::to_string(notHeld) +
                              ", que le CV 1 ne peut pas avoir en même temps : rien n'est "
                              "confirmé (capteur trop sensible, ou qui prend le courant des "
                              "paquets pour une réponse)");
  }
  run.services.PrintLine("le décodeur a confirmé l'adresse " + address);
}

// The power goes off before the message box, which waits for the user.
void Finish(ProgrammingRun& run) {
  run.services.PrintLine("fin de la programmation");
  run.signal.WriteLines(kPowerOff);
  run::PrintSpoiltPackets(run.services, run.signal.spoiltPackets(), run.resent);
  run::PrintUnderruns(run.services, run.signal.underruns());
  run.services.ShowMessage("Programmation effectuée");
  run.services.HideProgrammingControls();
}

}  // namespace

void OpenAddressProgramming(services::WindowServices& services, const store::DataFolder& folder) {
  services.FillNewAddress(store::ReadStoredAddress(folder));
  services.ShowProgrammingControls();
}

void RunAddressProgramming(services::WindowServices& services, track::Signal& signal,
                           const store::DataFolder& folder, track::AckListening* listening,
                           const track::AnswerLimits& limits,
                           const AddressWriteStart& startAddressWrite) {
  ProgrammingRun run{services, signal, folder};
  run.listening = listening;
  run.limits = limits;
  run.startAddressWrite = startAddressWrite;
  const track::RunEnd end(signal);
  Prepare(run);
  try {
    for (const Phase& phase : Script()) RunPhase(run, phase);
    if (listening != nullptr) Confirm(run);
  } catch (...) {
    run::PrintSpoiltPackets(run.services, run.signal.spoiltPackets(), run.resent);
    run::PrintUnderruns(run.services, run.signal.underruns());
    throw;
  }
  Finish(run);
}

}  // namespace programming
