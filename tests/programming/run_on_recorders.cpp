// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/programming/run_on_recorders.h"

#include <chrono>
#include <thread>

#include "programming/address_programming.h"

namespace programming_test {

using testing_support::SignalEvent;

namespace {

class AddressWrittenAtOnce final : public programming::PendingAddressWrite {
 public:
  AddressWrittenAtOnce(const store::DataFolder& folder, const dcc::BitCells& cells) {
    try {
      folder.WriteAddressCells(cells);
    } catch (...) {
      failure_ = std::current_exception();
    }
  }

  bool Ended() const override { return true; }
  void Finish() override {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::exception_ptr failure_;
};

}  // namespace

std::unique_ptr<programming::PendingAddressWrite> WriteAddressAtOnce(
    const store::DataFolder& folder, const dcc::BitCells& cells) {
  return std::make_unique<AddressWrittenAtOnce>(folder, cells);
}

std::ostream& operator<<(std::ostream& out, const Step& step) {
  return out << step.times << " × " << step.what;
}

std::vector<Step> Steps(const std::vector<SignalEvent>& events) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::string what = Describe(events[i]);
    const bool gapFollows = i + 1 < events.size() && events[i + 1].kind == SignalEvent::Kind::kGap;
    if (events[i].kind == SignalEvent::Kind::kPacket && gapFollows) {
      what += " + " + Describe(events[++i]);
    }
    if (!steps.empty() && steps.back().what == what) {
      ++steps.back().times;
    } else {
      steps.push_back({what, 1});
    }
  }
  return steps;
}

std::string Bits(const SignalEvent& packet, const SignalEvent& gap) {
  std::string bits(static_cast<std::size_t>(packet.count), '1');
  for (const auto& byte : packet.bytes) bits += " 0 " + testing_support::CellText(byte);
  return bits + " 1 " + std::string(static_cast<std::size_t>(gap.count), '0');
}

RunOnRecorders::RunOnRecorders() {
  folder.Write("freq.txt", kDelayCountFile);
  folder.Write("loco1.txt", kAddressThreeFile);
  window.newAddressText = "5";
  window.programmingControlsShown = true;
}

void RunOnRecorders::Program() {
  programming::RunAddressProgramming(window, signal, store::DataFolder(folder.path()), nullptr,
                                     track::kDecoderAnswerLimits, startAddressWrite);
}

void RunOnRecorders::AtEachPhase(std::function<void(int phase)> act) {
  signal.onEvent = [act = std::move(act), phase = 0,
                    last = std::string()](const SignalEvent& event) mutable {
    if (event.kind != SignalEvent::Kind::kPacket && event.kind != SignalEvent::Kind::kWrite) return;
    // Each phase sends something other than the phase before it.
    const std::string now = event.kind == SignalEvent::Kind::kWrite ? "write" : Describe(event);
    if (now == last) return;
    last = now;
    act(++phase);
  };
}

void RunOnRecorders::AfterAddressStored(std::function<void()> act) {
  // Phase 3 and phase 5 each send 200 reset packets.
  constexpr int kLastResetOfPhaseFive = 400;
  signal.onEvent = [this, act = std::move(act), resets = 0](const SignalEvent& event) mutable {
    if (Describe(event) != "packet 18 00000000 00000000 00000000") return;
    if (++resets != kLastResetOfPhaseFive) return;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (folder.Read("loco1.txt") != kAddressFiveFile &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    act();
  };
}

}  // namespace programming_test
