// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/machine/stall_profile.h"

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "system/file_access.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace track {
namespace {

// The comment line, with the recording's length in seconds between them.
constexpr std::string_view kCommentStart =
    "# stalls of a thread spinning on the monotonic clock for ";
constexpr std::string_view kCommentEnd = " s: start_ns,length_ns (jumps over 2 us)";
constexpr std::string_view kHeader = "start_ns,length_ns";
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr int kFractionDigits = 9;

[[noreturn]] void ThrowUnreadable(const std::filesystem::path& file, const std::string& why) {
  throw sys::FileError(
      file.string(), 0,
      "Le profil d'interruptions " + sys::DescribeFile(file) + " est illisible : " + why + ".");
}

std::string LineQuoted(std::size_t number, std::string_view line) {
  const std::string quoted = line.empty() ? "vide" : "« " + sys::Printable(line) + " »";
  return "la ligne " + std::to_string(number) + " (" + quoted + ")";
}

// "20" or "0.35", seconds as the comment line gives them, in ns; nothing
// for anything else.
std::optional<std::int64_t> SecondsText(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()) ||
      fraction.size() > kFractionDigits || whole.find_first_not_of("0123456789") != whole.npos ||
      fraction.find_first_not_of("0123456789") != fraction.npos) {
    return std::nullopt;
  }
  const auto seconds = sys::WholeNumber<std::int64_t>(whole);
  if (!seconds || *seconds > std::numeric_limits<std::int64_t>::max() / kNanosecondsPerSecond - 1)
    return std::nullopt;
  fraction.resize(kFractionDigits, '0');
  return *seconds * kNanosecondsPerSecond + *sys::WholeNumber<std::int64_t>(fraction);
}

// The recording's length, from a comment line that states it ("for 20 s").
std::optional<std::int64_t> StatedDuration(std::string_view comment) {
  constexpr std::string_view kFor = " for ";
  constexpr std::string_view kSeconds = " s";
  const std::size_t at = comment.find(kFor);
  if (at == std::string_view::npos) return std::nullopt;
  comment.remove_prefix(at + kFor.size());
  const std::size_t end = comment.find(' ');
  if (end == std::string_view::npos || !comment.substr(end).starts_with(kSeconds))
    return std::nullopt;
  return SecondsText(comment.substr(0, end));
}

// Hands out the file's lines one at a time, without their line ends, and
// counts them.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  bool Next(std::string_view& line) {
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number_;
    return true;
  }

  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::size_t number_ = 0;
};

Stall ParseStall(const std::filesystem::path& file, std::size_t number, std::string_view line) {
  const std::size_t comma = line.find(',');
  const auto start = sys::SignedWholeNumber<std::int64_t>(line.substr(0, comma));
  const auto length = comma == std::string_view::npos
                          ? std::nullopt
                          : sys::SignedWholeNumber<std::int64_t>(line.substr(comma + 1));
  if (!start || !length) {
    ThrowUnreadable(file, LineQuoted(number, line) +
                              " n'est pas deux nombres entiers (début et durée en ns) séparés "
                              "par une virgule");
  }
  if (*start < 0 || *length < 0)
    ThrowUnreadable(file, LineQuoted(number, line) + " donne un temps négatif");
  if (*length > std::numeric_limits<std::int64_t>::max() - *start)
    ThrowUnreadable(file, LineQuoted(number, line) + " finit trop loin pour un temps en ns");
  return {*start, *length};
}

void CheckOrder(const std::filesystem::path& file, std::size_t number, std::string_view line,
                const Stall& stall, const Stall* previous) {
  if (previous != nullptr && stall.start < previous->start + previous->length) {
    ThrowUnreadable(file, LineQuoted(number, line) + " commence avant la fin de l'interruption " +
                              "d'avant (" + std::to_string(previous->start + previous->length) +
                              " ns) : les interruptions doivent se suivre dans l'ordre du temps");
  }
}

std::string SecondsWritten(std::int64_t duration) {
  std::string text = std::to_string(duration / kNanosecondsPerSecond);
  const std::int64_t fraction = duration % kNanosecondsPerSecond;
  if (fraction == 0) return text;
  std::string digits = std::to_string(fraction);
  digits.insert(0, kFractionDigits - digits.size(), '0');
  digits.erase(digits.find_last_not_of('0') + 1);
  return text + "." + digits;
}

std::string ProfileText(const StallProfile& profile) {
  std::string text = std::string(kCommentStart) + SecondsWritten(profile.duration) +
                     std::string(kCommentEnd) + "\n" + std::string(kHeader) + "\n";
  text.reserve(text.size() + profile.stalls.size() * 20);
  for (const Stall& stall : profile.stalls) {
    text += std::to_string(stall.start);
    text += ',';
    text += std::to_string(stall.length);
    text += '\n';
  }
  return text;
}

}  // namespace

StallProfile ReadStallProfile(const std::filesystem::path& file) {
  // The whole file at once: a 20 s profile is some 200 KB.
  const std::string text = sys::ReadWholeFile(file);
  Lines lines(text);
  std::string_view line;
  std::optional<std::int64_t> stated;
  bool header = false;
  while (!header && lines.Next(line)) {
    if (line.starts_with('#')) {
      if (!stated) stated = StatedDuration(line);
    } else if (line == kHeader) {
      header = true;
    } else {
      ThrowUnreadable(file, LineQuoted(lines.number(), line) + " n'est pas l'en-tête « " +
                                std::string(kHeader) + " »");
    }
  }
  if (!header) {
    ThrowUnreadable(file, "il finit avant la ligne " + std::to_string(lines.number() + 1) +
                              ", qui devait être l'en-tête « " + std::string(kHeader) + " »");
  }

  StallProfile profile;
  profile.stalls.reserve(text.size() / 16);
  while (lines.Next(line)) {
    const Stall stall = ParseStall(file, lines.number(), line);
    CheckOrder(file, lines.number(), line, stall,
               profile.stalls.empty() ? nullptr : &profile.stalls.back());
    if (stated && stall.start >= *stated) {
      ThrowUnreadable(file, LineQuoted(lines.number(), line) +
                                " commence après la fin de l'enregistrement (" +
                                SecondsWritten(*stated) + " s)");
    }
    profile.stalls.push_back(stall);
  }
  const Stall last = profile.stalls.empty() ? Stall{} : profile.stalls.back();
  profile.duration = stated ? *stated : last.start + last.length;
  return profile;
}

void WriteStallProfile(const std::filesystem::path& file, const StallProfile& profile) {
  sys::ReplaceFile(file, ProfileText(profile), sys::ReadOnly::kRefuse);
}

}  // namespace track
