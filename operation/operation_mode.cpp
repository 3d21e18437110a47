// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/operation_mode.h"

#include <array>
#include <string>
#include <tuple>

#include "dcc/cells.h"
#include "operation/instructions.h"
#include "run/print_line.h"
#include "run/run_timing.h"
#include "run/spoilt_line.h"
#include "run/underrun_line.h"
#include "store/address.h"
#include "system/file_access.h"
#include "system/number_text.h"
#include "track/port/port.h"
#include "track/signal/good_packets.h"
#include "track/signal/timing.h"

namespace operation {
namespace {

using dcc::kPreambleBits;

constexpr int kGapZeroBits = 30;
constexpr int kBurstPackets = 100;
// A held button acts again only once more speed packets than this have gone
// out since the last speed change or direction entry.
constexpr int kPacketsBetweenSpeedChanges = 30;

// The three bytes of an operation-mode packet: the address, the instruction
// and the error detection byte, which is made again whenever the
// instruction changes and never while sending.
struct Packet {
  std::array<BitCells, 3> bytes;

  BitCells& instruction() { return bytes[1]; }
  void UpdateCheckCells() { bytes[2] = dcc::XorCells({bytes[1], bytes[0]}); }
};

struct FunctionKey {
  Function function;
  int virtualKey;
};
constexpr std::array<FunctionKey, 3> kFunctionKeys{
    {{Function::kF0, kKeyO}, {Function::kF1, kKeyF1}, {Function::kF2, kKeyF2}}};

std::string CellsLine(const BitCells& cells) {
  return std::apply([](auto... cell) { return run::Line(cell...); }, cells);
}

// The address the window shows. Only a hand-written loco1.txt can hold
// cells whose sum leaves the 16-bit range.
std::int16_t AddressNumber(const BitCells& cells, const store::DataFolder& folder) {
  const auto address = store::JoinAddress(cells);
  if (!address) {
    const auto path = folder.PathOf(store::kAddressFile);
    throw sys::FileError(path.string(), 0,
                         "Le fichier " + sys::DescribeFile(path) +
                             " ne donne pas d'adresse : ses lignes 5 à 8 font une adresse "
                             "hors des limites (" +
                             sys::Int16Range() + ").");
  }
  return *address;
}

// One run, from its first pass to Escape. Everything it holds lives and
// dies with the click.
class DrivingRun {
 public:
  DrivingRun(services::WindowServices& window, track::Signal& signal, KeyState& keys,
             const BitCells& addressCells)
      : window_(window),
        signal_(signal),
        keys_(keys),
        speed_{{addressCells, {}, {}}},
        function_{{addressCells, kAllFunctionsOffCells, {}}} {}

  // The window's work happens right after a speed packet, where the gap of
  // the next pass begins and a half of it can wait for the work to end.
  void Drive() {
    EnterDirection(Direction::kForward);
    try {
      for (;;) {
        signal_.SendGap(kGapZeroBits);
        signal_.SendPacket(kPreambleBits, speed_.bytes);
        // The count only has to tell whether it passed 30, so it stops there
        // and a run of any length cannot overflow it.
        if (packetCount_ <= kPacketsBetweenSpeedChanges) ++packetCount_;
        if (PollEndsRun()) break;
      }
    } catch (...) {
      run::PrintSpoiltPackets(window_, signal_.spoiltPackets(), resent_);
      run::PrintUnderruns(window_, signal_.underruns());
      throw;
    }
    window_.PrintLine("fin de la séquence");
    signal_.WriteLines(track::kPowerOff);
    run::PrintSpoiltPackets(window_, signal_.spoiltPackets(), resent_);
    run::PrintUnderruns(window_, signal_.underruns());
  }

 private:
  // The keys in their fixed order; the first that fires acts and the keys
  // after it are not asked in this pass, so their presses wait for the next.
  bool PollEndsRun() {
    const bool mayChangeSpeed = packetCount_ > kPacketsBetweenSpeedChanges;
    if (keys_.Query(kKeyLeftButton) && mayChangeSpeed) {
      ChangeSpeed(SpeedValueAbove(speedValue_));
    } else if (keys_.Query(kKeyRightButton) && mayChangeSpeed) {
      ChangeSpeed(SpeedValueBelow(speedValue_));
    } else if (const FunctionKey* key = FunctionKeyPressed()) {
      ToggleFunction(*key);
    } else if (keys_.Query(kKeyA)) {
      EnterDirection(Direction::kForward);
    } else if (keys_.Query(kKeyR)) {
      EnterDirection(Direction::kReverse);
    } else {
      return keys_.Query(kKeyEscape);
    }
    return false;
  }

  const FunctionKey* FunctionKeyPressed() {
    for (const FunctionKey& key : kFunctionKeys) {
      if (keys_.Query(key.virtualKey)) return &key;
    }
    return nullptr;
  }

  void EnterDirection(Direction direction) {
    window_.ShowDirection(DirectionCaption(direction));
    speed_.instruction() = StopCells(direction);
    window_.ClearTextArea();
    speedValue_ = SpeedValueOf(speed_.instruction());
    ShowSpeed(DisplayedStep(speedValue_));
    speed_.UpdateCheckCells();
    packetCount_ = 0;
  }

  // A key at the top or bottom step still counts as a change: the cells stay
  // as they were, but the counter restarts and the text is written again.
  void ChangeSpeed(int newSpeedValue) {
    packetCount_ = 0;
    window_.ClearTextArea();
    speedValue_ = newSpeedValue;
    SetSpeedBits(speed_.instruction(), speedValue_);
    speed_.UpdateCheckCells();
    ShowSpeed(DisplayedStep(speedValue_));
    window_.PrintLine(CellsLine(speed_.instruction()));
  }

  void ShowSpeed(int step) {
    window_.PrintLine(run::Line("vitesse =", step));
    window_.SetLevel(step);
  }

  // The new state goes out in a burst of good function packets back to
  // back; the speed packets carry no function bits. The caption changes
  // after the burst, where the next gap begins: inside the burst every half
  // is a one, which nothing may lengthen.
  void ToggleFunction(const FunctionKey& key) {
    bool& on = functionsOn_[static_cast<std::size_t>(key.function)];
    on = !on;
    SetFunctionCell(function_.instruction(), key.function, on);
    function_.UpdateCheckCells();
    track::SendGoodPackets(signal_, "une rafale de paquets de fonction", kBurstPackets, resent_,
                           [this] { return signal_.SendPacket(kPreambleBits, function_.bytes); });
    window_.ShowFunction(static_cast<int>(key.function), on ? "ON" : "OFF");
  }

  services::WindowServices& window_;
  track::Signal& signal_;
  KeyState& keys_;
  Packet speed_;
  Packet function_;
  int speedValue_ = kStopValue;
  std::int16_t packetCount_ = 0;  // 16 bits wide; the stop at 31 keeps it from wrapping
  std::array<bool, 3> functionsOn_{};
  std::int64_t resent_ = 0;  // burst packets sent again for spoilt ones
};

}  // namespace

void RunOperationMode(services::WindowServices& window, track::Signal& signal, KeyState& keys,
                      const store::DataFolder& folder) {
  window.ClearTextArea();
  const track::Timing timing = run::ReadAndShowRunTiming(window, signal, folder);
  const BitCells addressCells = folder.ReadAddressCells();
  window.ShowAddress(AddressNumber(addressCells, folder));
  signal.Start(timing);
  const track::RunEnd end(signal);
  DrivingRun(window, signal, keys, addressCells).Drive();
}

}  // namespace operation
