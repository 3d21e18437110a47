#include "programming/address_programming.h"

#include "operation/shared/print_line.h"
#include "operation/shared/run_timing.h"
#include "operation/shared/spoilt_line.h"
#include "programming/new_address.h"
#include "programming/packets.h"
#include "programming/script.h"
#include "store/address_entry.h"
#include "track/timing.h"

namespace programming {
namespace {

// Everything up to the first bit. Every read and every refusal happens here,
// so a run that stops early has sent nothing and written no file.
void Prepare(ProgrammingRun& run) {
  run.signal.Start(operation::ReadRunTiming(run.services, run.signal, run.folder));

  run.AddressCells = run.folder.ReadAddressCells();
  run.FunctionCells = kF1OnCells;
  ComputeFunctionCheckCells(run);

  run.newAddress = ReadNewAddress(run.services.NewAddressText());
  run.services.PrintLine(operation::Line("adresse=", run.newAddress));
  run.NewAddressCells = NewAddressCellsFor(run.newAddress);
  run.WriteCheckCells = WriteCheckCellsFor(run.NewAddressCells);
  run.services.PrintLine("paquets F1 on");
}

// The power goes off before the message box, which waits for the user.
void Finish(ProgrammingRun& run) {
  run.services.PrintLine("fin de la programmation");
  run.signal.WriteLines(kPowerOff);
  operation::PrintSpoiltPackets(run.services, run.signal.spoiltPackets());
  run.services.ShowMessage("Programmation effectuée");
  run.services.HideProgrammingControls();
}

}  // namespace

void OpenAddressProgramming(operation::WindowServices& services, const store::DataFolder& folder) {
  services.FillNewAddress(store::ReadStoredAddress(folder));
  services.ShowProgrammingControls();
}

void RunAddressProgramming(operation::WindowServices& services, track::Signal& signal,
                           const store::DataFolder& folder) {
  ProgrammingRun run{services, signal, folder};
  Prepare(run);
  try {
    for (const Phase& phase : Script()) RunPhase(run, phase);
  } catch (...) {
    operation::PrintSpoiltPackets(run.services, run.signal.spoiltPackets());
    throw;
  }
  Finish(run);
}

}  // namespace programming
