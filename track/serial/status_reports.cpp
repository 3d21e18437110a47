// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/serial/status_reports.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "system/file_error.h"
#include "system/kernel_file.h"
#include "system/number_text.h"
#include "track/port/port_error.h"

namespace track::serial {
namespace {

constexpr std::int64_t kNanosecondsPerMs = 1'000'000;
// The best a USB device can do: one report a frame.
constexpr std::int64_t kUsbFrame = kNanosecondsPerMs;
// An FTDI chip's latency timer, when it cannot be read: the chip's default.
constexpr int kFtdiDefaultLatencyMs = 16;
constexpr int kLatencyMinMs = 1;
constexpr int kLatencyMaxMs = 255;

std::optional<int> ReadNumber(const std::filesystem::path& file) {
  try {
    const auto line = sys::KernelFileLine(file);
    return line ? sys::WholeNumber(*line) : std::nullopt;
  } catch (const sys::FileError&) {
    return std::nullopt;  // unreadable: taken as the chip's default
  }
}

bool WriteNumber(const std::filesystem::path& file, int value) {
  return sys::WriteKernelSetting(file, std::to_string(value) + "\n");
}

// The kernel's name of the line behind `device`, or the name itself when it
// leads nowhere.
std::string KernelName(const std::filesystem::path& device) {
  std::error_code error;
  const auto real = std::filesystem::canonical(device, error);
  return (error ? device : real).filename().string();
}

}  // namespace

StatusReports::StatusReports(std::filesystem::path device, std::filesystem::path usbSerialDevices)
    : device_(std::move(device)), usbSerialDevices_(std::move(usbSerialDevices)) {}

std::optional<std::filesystem::path> StatusReports::LatencyTimer() const {
  const std::string line = KernelName(device_);
  if (!line.starts_with("ttyUSB")) return std::nullopt;
  auto file = usbSerialDevices_ / line / "latency_timer";
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return std::nullopt;
  return file;
}

std::int64_t StatusReports::Interval() const {
  if (const auto file = LatencyTimer()) {
    return ReadNumber(*file).value_or(kFtdiDefaultLatencyMs) * kNanosecondsPerMs;
  }
  const std::string line = KernelName(device_);
  if (line.starts_with("ttyUSB") || line.starts_with("ttyACM")) return kUsbFrame;
  return 0;
}

std::int64_t StatusReports::Shorten(std::int64_t interval) {
  if (const auto file = LatencyTimer()) {
    const int wanted = static_cast<int>(
        std::clamp<std::int64_t>(interval / kNanosecondsPerMs, kLatencyMinMs, kLatencyMaxMs));
    const auto now = ReadNumber(*file);
    if (now && *now > wanted && WriteNumber(*file, wanted) && !latencyToRestore_) {
      latencyToRestore_ = *now;
    }
  }
  return Interval();
}

void StatusReports::PutBack() {
  if (!latencyToRestore_) return;
  const int old = *latencyToRestore_;
  latencyToRestore_.reset();
  const auto file = LatencyTimer();
  if (file && !WriteNumber(*file, old)) {
    throw PortError(file->string(), EIO,
                    "Impossible de remettre le délai de l'adaptateur " + device_.string() + " à " +
                        std::to_string(old) + " ms dans " + file->string() + ".");
  }
}

}  // namespace track::serial
