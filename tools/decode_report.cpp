// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/decode_report.h"

#include <cstdio>

#include "store/json_text.h"
#include "store/number_text.h"
#include "system/french_numbers.h"

namespace tools {
namespace {

using store::JsonString;

using track::decode::Picoseconds;
using track::decode::ToMicroseconds;

std::string Milliseconds(Picoseconds time) {
  return sys::FrenchDecimal(ToMicroseconds(time) / 1000.0, 3) + " ms";
}

std::string Json(double value) { return store::FormatNumber(value); }

// Widths are in characters, not bytes: the names hold accents, and the
// figures narrow spaces.
std::size_t Characters(const std::string& text) {
  std::size_t characters = 0;
  for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return characters;
}

std::string PadRight(std::string text, std::size_t width) {
  const std::size_t characters = Characters(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

std::string PadLeft(std::string text, std::size_t width) {
  const std::size_t characters = Characters(text);
  if (characters < width) text.insert(0, width - characters, ' ');
  return text;
}

std::string TimeColumn(Picoseconds time) { return PadLeft(Milliseconds(time), 15); }

std::string Count(std::uint64_t count) { return sys::FrenchWhole(static_cast<long long>(count)); }

// 20, or 0,5: as few decimals as the value needs.
std::string FrenchFigure(double value) {
  const std::string text = store::FormatNumber(value);
  const auto point = text.find('.');
  const auto decimals = point == std::string::npos ? 0 : text.size() - point - 1;
  return sys::FrenchDecimal(value, static_cast<int>(decimals));
}

constexpr std::size_t kNameWidth = 20;

void WriteKindText(std::ostream& out, const char* name,
                   const track::decode::DurationHistogram::Summary& kind, const char* limits) {
  out << PadRight(name, kNameWidth) << ' ' << PadLeft(Count(kind.count), 10);
  for (const double figure : {kind.min, kind.median, kind.p1, kind.p99, kind.max})
    out << ' ' << PadLeft(sys::FrenchDecimal(figure, 1), 9);
  out << "   " << Count(kind.outside) << " (" << limits << ")\n";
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
  if (run.count > 1) out_ << "  ×" << Count(run.count);
  if (!run.first.ok()) out_ << "  — mauvais : " << run.reason;
  if (track::decode::TakenBySomeDecodersOnly(run.first)) {
    out_ << "  — pris par certains décodeurs seulement : préambule de " << run.first.preamble
         << " bits à 1, tous en prennent à partir de " << track::decode::kPreambleEveryDecoderTakes;
  }
  if (run.acks > 0) {
    out_ << "  — acquitté" << (run.acks > 1 ? " " + Count(run.acks) + " fois" : "") << " ("
         << (run.acks > 1 ? "jusqu'à " : "") << Milliseconds(run.longestAck) << ")";
  }
  out_ << '\n';
}

void TextReport::OnPowerCut(const track::decode::PowerCut& cut) {
  out_ << TimeColumn(cut.start) << "  coupure du circuit ";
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
  if (run.shortPreambles > 0) {
    out_ << ",\"remark\":{\"short_preambles\":" << run.shortPreambles
         << ",\"shortest_preamble\":" << run.shortestPreamble
         << ",\"station_must_send\":" << track::decode::PreambleNeeded(bytes)
         << ",\"some_decoders_only\":"
         << (track::decode::TakenBySomeDecodersOnly(run.first) ? "true" : "false") << '}';
  }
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
  out << Count(runs.packets()) << " paquet" << (runs.packets() > 1 ? "s" : "") << ", dont "
      << Count(runs.badPackets()) << " mauvais ; " << (result.powerWire ? "avec" : "sans")
      << " fil d'alimentation ; ";
  if (result.ackWire) out << "avec fil d'acquittement ; ";
  if (result.samplePeriod == 0) {
    out << "temps exacts.\n";
  } else {
    out << "échantillonnage toutes les " << FrenchFigure(ToMicroseconds(result.samplePeriod))
        << " µs (limites élargies d'autant).\n";
  }
}

void WriteTextTiming(std::ostream& out, const track::decode::TimingSummary& timing) {
  out << PadRight("durées en µs", kNameWidth)
      << "     nombre       min   médiane       1 %      99 %       max   hors des limites de la "
         "centrale\n";
  WriteKindText(out, "demi-bits de bit à 1", timing.oneHalves, "55 à 61 µs");
  WriteKindText(out, "écarts d'un bit à 1", timing.oneDifferences, "plus de 3 µs");
  WriteKindText(out, "demi-bits de zéro", timing.zeroHalves, "95 à 9\u202f900 µs");
  out << "demi-bits ni d'un bit à 1 ni d'un zéro : " << Count(timing.outOfRange) << '\n';
}

void WriteTextPreambles(std::ostream& out, const track::decode::RunGrouper& runs) {
  out << "préambules plus courts que ce qu'une centrale doit envoyer ("
      << track::decode::kPreambleNeeded << " bits à 1, " << track::decode::kLongPreambleNeeded
      << " en mode service) : ";
  if (runs.shortPreambles() == 0) {
    out << "aucun\n";
    return;
  }
  out << Count(runs.shortPreambles()) << " paquet" << (runs.shortPreambles() > 1 ? "s" : "")
      << ", le plus court de " << runs.shortestPreamble()
      << " bits à 1 (faute de la centrale : les décodeurs les prennent)\n";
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

}  // namespace tools
