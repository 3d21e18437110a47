// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/operations.h"

#include <memory>
#include <string>

#include "calibration/calibration.h"
#include "calibration/rate_test.h"
#include "operation/locomotive_address.h"
#include "operation/operation_mode.h"
#include "operation/x11_key_state.h"
#include "programming/address_programming.h"
#include "programming/read_address.h"
#include "system/monotonic_clock.h"

namespace app {
namespace {

// On a serial line the UART's own crystal times every cell: the delay
// count of freq.txt plays no part there.
constexpr std::string_view kNothingToCalibrate =
    "Sur une ligne série, le port cadence lui-même chaque demi-bit : il n'y a rien à étalonner, "
    "et freq.txt reste tel quel.";

void SayNothingToCalibrate(services::WindowServices& services) {
  services.ClearTextArea();
  services.PrintLine(kNothingToCalibrate);
}

// An operation that drives a serial line: what the listening must tell
// of the device goes to the text area when it arises, and once the first
// such operation is over, the text area says the rate and the cell the
// device made.
window::Operation OnSerialLine(track::Station& station, const std::shared_ptr<bool>& rateSaid,
                               window::Operation operation) {
  return [&station, rateSaid, operation](services::WindowServices& services) {
    track::serial::SerialListening* const listening = station.serialListening();
    if (listening != nullptr)
      listening->OnNotice([&services](const std::string& notice) { services.PrintLine(notice); });
    const auto sayRate = [&] {
      if (listening != nullptr) listening->OnNotice(nullptr);
      if (*rateSaid || !station.port().open()) return;
      services.PrintLine(station.serialPort()->rateNote());
      *rateSaid = true;
    };
    try {
      operation(services);
    } catch (...) {
      sayRate();
      throw;
    }
    sayRate();
  };
}

void AddSingleSteps(window::Operations& operations, track::TrackPort& port,
                    const store::DataFolder& folder) {
  operations.addressLoad = [&folder](services::WindowServices& services) {
    operation::LoadAddressForEntry(services, folder);
  };
  operations.addressValidation = [&folder](services::WindowServices& services) {
    operation::ValidateAddressEntry(services, folder);
  };
  operations.programmingEntry = [&folder](services::WindowServices& services) {
    programming::OpenAddressProgramming(services, folder);
  };
  operations.testLevelHigh = [&port](services::WindowServices&) {
    port.WriteLines(track::kTestLevel);
  };
  operations.testLevelLow = [&port](services::WindowServices&) {
    port.WriteLines(track::kPowerOff);
  };
}

}  // namespace

window::Operations MakeOperations(track::TrackPort& port, track::Signal& signal,
                                  const store::DataFolder& folder, track::AckListening* listening,
                                  const track::AnswerLimits& limits) {
  window::Operations operations;
  operations.operationMode = [&signal, &folder](services::WindowServices& services) {
    // Opened at the click, before any file is read or bit sent: without an X
    // display operation mode cannot see the keys and refuses to start.
    const auto keys = operation::OpenKeyState();
    operation::RunOperationMode(services, signal, *keys, folder);
  };
  operations.addressProgramming = [&signal, &folder, listening,
                                   limits](services::WindowServices& services) {
    programming::RunAddressProgramming(services, signal, folder, listening, limits);
  };
  if (listening != nullptr) {
    operations.decoderAddress = [&signal, &folder, listening,
                                 limits](services::WindowServices& services) {
      programming::ReadDecoderAddress(services, signal, *listening, folder, limits);
    };
  }
  operations.calibration = [&port, &folder](services::WindowServices& services) {
    sys::MonotonicClock clock;
    calibration::CalibrateDelayCount(services, port, clock, folder);
  };
  operations.rateTest = [&port, &folder](services::WindowServices& services) {
    sys::MonotonicClock clock;
    calibration::RunRateTest(services, port, clock, folder);
  };
  AddSingleSteps(operations, port, folder);
  return operations;
}

window::Operations OperationsOn(track::Station& station, const store::DataFolder& folder) {
  window::Operations operations = MakeOperations(station.port(), station.signal(), folder,
                                                 station.listening(), station.answerLimits());
  if (station.virtualDecoder() != nullptr) {
    operations.virtualLocomotive = [&station] { return station.virtualDecoder()->Describe(); };
  }
  if (station.serialPort() != nullptr) {
    operations.calibration = SayNothingToCalibrate;
    operations.rateTest = SayNothingToCalibrate;
    const auto rateSaid = std::make_shared<bool>(false);
    for (window::Operation* operation :
         {&operations.operationMode, &operations.addressProgramming, &operations.decoderAddress}) {
      if (*operation) *operation = OnSerialLine(station, rateSaid, std::move(*operation));
    }
  }
  return operations;
}

}  // namespace app
