// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/decode_report.h"

#include <cstdio>

#include "store/number_text.h"

namespace tools {
namespace {

using track::decode::Picoseconds;
using track::decode::ToMicroseconds;

std::string Fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Milliseconds(Picoseconds time) {
  return Fixed(ToMicroseconds(time) / 1000.0, 3) + " ms";
}

std::string TimeColumn(Picoseconds time) {
  std::string text = Milliseconds(time);
  if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
  return text;
}

std::string Json(double value) { return store::FormatNumber(value); }

// Pads to a width in characters, not bytes: the names hold accents.
std::string PadRight(std::string text, std::size_t width) {
  std::size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

constexpr std::size_t kNameWidth = 20;

void WriteKindText(std::ostream& out, const char* name,
                   const track::decode::DurationHistogram::Summary& kind, const char* limits) {
  char figures[160];
  std::snprintf(figures, sizeof figures, "%10llu %9.1f %9.1f %9.1f %9.1f %9.1f   %llu (%s)\n",
                static_cast<unsigned long long>(kind.count), kind.min, kind.median, kind.p1,
                kind.p99, kind.max, static_cast<unsigned long long>(kind.outside), limits);
  out << PadRight(name, kNameWidth) << ' ' << figures;
}

void WriteKindJson(std::ostream& out, const char* name,
                   const track::decode::DurationHistogram::Summary& kind) {
  out << JsonString(name) << ":{\"count\":" << kind.count << ",\"min_us\":" << Json(kind.min)
      << ",\"median_us\":" << Json(kind.median) << ",\"p1_us\":" << Json(kind.p1)
      << ",\"p99_us\":" << Json(kind.p99) << ",\"max_us\":" << Json(kind.max)
      << ",\"outside_limits\":" << kind.outside << "}";
}

}  // namespace

void TextReport::OnRun(const track::decode::PacketRun& run) {
  out_ << TimeColumn(run.first.start) << "  " << track::decode::FormatBytes(run.first.bytes());
  if (run.first.size > 0) out_ << "  ";
  out_ << run.meaning;
  if (run.count > 1) out_ << "  ×" << run.count;
  if (!run.first.ok()) out_ << "  — mauvais : " << run.reason;
  if (run.acks > 0) {
    out_ << "  — acquitté" << (run.acks > 1 ? " " + std::to_string(run.acks) + " fois" : "") << " ("
         << (run.acks > 1 ? "jusqu'à " : "") << Milliseconds(run.longestAck) << ")";
  }
  out_ << '\n';
}

void TextReport::OnPowerCut(const track::decode::PowerCut& cut) {
  out_ << TimeColumn(cut.start) << "  coupure du courant ";
  if (cut.untilTraceEnd) {
    out_ << "jusqu'à la fin de la trace (" << Milliseconds(cut.end - cut.start) << ")\n";
  } else {
    out_ << "pendant " << Milliseconds(cut.end - cut.start) << '\n';
  }
}

void JsonReport::OnRun(const track::decode::PacketRun& run) {
  out_ << "{\"time_us\":" << Json(ToMicroseconds(run.first.start)) << ",\"bytes\":[";
  const auto bytes = run.first.bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i)
    out_ << (i > 0 ? "," : "") << static_cast<int>(bytes[i]);
  out_ << "],\"ok\":" << (run.first.ok() ? "true" : "false") << ",\"count\":" << run.count
       << ",\"meaning\":" << JsonString(run.meaning);
  if (!run.first.ok()) out_ << ",\"reason\":" << JsonString(run.reason);
  if (run.acks > 0)
    out_ << ",\"acks\":" << run.acks
         << ",\"longest_ack_us\":" << Json(ToMicroseconds(run.longestAck));
  out_ << ",\"preamble\":" << run.first.preamble
       << ",\"last_time_us\":" << Json(ToMicroseconds(run.lastStart)) << "}\n";
}

void JsonReport::OnPowerCut(const track::decode::PowerCut& cut) {
  out_ << "{\"power_cut\":{\"time_us\":" << Json(ToMicroseconds(cut.start))
       << ",\"duration_us\":" << Json(ToMicroseconds(cut.end - cut.start))
       << ",\"until_end\":" << (cut.untilTraceEnd ? "true" : "false") << "}}\n";
}

void WriteTextSummary(std::ostream& out, const track::decode::RunGrouper& runs,
                      const track::decode::DecodeResult& result) {
  out << runs.packets() << " paquet" << (runs.packets() > 1 ? "s" : "") << ", dont "
      << runs.badPackets() << " mauvais ; " << (result.powerWire ? "avec" : "sans")
      << " fil d'alimentation ; ";
  if (result.ackWire) out << "avec fil d'acquittement ; ";
  if (result.samplePeriod == 0) {
    out << "temps exacts.\n";
  } else {
    out << "échantillonnage toutes les " << store::FormatNumber(ToMicroseconds(result.samplePeriod))
        << " µs (limites élargies d'autant).\n";
  }
}

void WriteTextTiming(std::ostream& out, const track::decode::TimingSummary& timing) {
  out << PadRight("durées en µs", kNameWidth)
      << "     nombre       min   médiane       1 %      99 %       max   hors des limites de la "
         "centrale\n";
  WriteKindText(out, "demi-bits de un", timing.oneHalves, "55 à 61 µs");
  WriteKindText(out, "écarts d'un un", timing.oneDifferences, "plus de 3 µs");
  WriteKindText(out, "demi-bits de zéro", timing.zeroHalves, "95 à 9900 µs");
  out << "demi-bits ni d'un un ni d'un zéro : " << timing.outOfRange << '\n';
}

void WriteJsonTiming(std::ostream& out, const track::decode::TimingSummary& timing) {
  out << "{\"timing\":{\"sample_period_us\":" << Json(timing.samplePeriod) << ',';
  WriteKindJson(out, "one_halves", timing.oneHalves);
  out << ',';
  WriteKindJson(out, "one_differences", timing.oneDifferences);
  out << ',';
  WriteKindJson(out, "zero_halves", timing.zeroHalves);
  out << ",\"out_of_range\":" << timing.outOfRange << "}}\n";
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace tools
