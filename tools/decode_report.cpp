// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/decode_report.h"

#include "system/french_numbers.h"
#include "system/json_text.h"
#include "system/number_text.h"

namespace tools {
namespace {

using track::decode::Picoseconds;
using track::decode::ToMicroseconds;

std::string Milliseconds(Picoseconds time) {
  return sys::FrenchDecimal(ToMicroseconds(time) / 1000.0, 3) + " ms";
}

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
  const std::string text = sys::FormatNumber(value);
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

std::string KindJson(const track::decode::DurationHistogram::Summary& kind) {
  return sys::JsonObject()
      .Whole("count", kind.count)
      .Number("min_us", kind.min)
      .Number("median_us", kind.median)
      .Number("p1_us", kind.p1)
      .Number("p99_us", kind.p99)
      .Number("max_us", kind.max)
      .Whole("outside_limits", kind.outside)
      .Json();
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
  sys::JsonObject json;
  json.Number("time_us", ToMicroseconds(run.first.start))
      .Raw("bytes", sys::JsonList(run.first.bytes(), sys::JsonWhole<std::uint8_t>))
      .Flag("ok", run.first.ok())
      .Whole("count", run.count)
      .Text("meaning", run.meaning);
  if (!run.first.ok()) json.Text("reason", run.reason);
  if (run.acks > 0)
    json.Whole("acks", run.acks).Number("longest_ack_us", ToMicroseconds(run.longestAck));
  if (run.shortPreambles > 0) {
    sys::JsonObject remark;
    remark.Whole("short_preambles", run.shortPreambles)
        .Whole("shortest_preamble", run.shortestPreamble)
        .Whole("station_must_send", track::decode::PreambleNeeded(run.first.bytes()))
        .Flag("some_decoders_only", track::decode::TakenBySomeDecodersOnly(run.first));
    json.Raw("remark", remark.Json());
  }
  json.Whole("preamble", run.first.preamble).Number("last_time_us", ToMicroseconds(run.lastStart));
  out_ << json.Line();
}

void JsonReport::OnPowerCut(const track::decode::PowerCut& cut) {
  const std::string power = sys::JsonObject()
                                .Number("time_us", ToMicroseconds(cut.start))
                                .Number("duration_us", ToMicroseconds(cut.end - cut.start))
                                .Flag("until_end", cut.untilTraceEnd)
                                .Json();
  out_ << sys::JsonObject().Raw("power_cut", power).Line();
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
  const std::string figures = sys::JsonObject()
                                  .Number("sample_period_us", timing.samplePeriod)
                                  .Raw("one_halves", KindJson(timing.oneHalves))
                                  .Raw("one_differences", KindJson(timing.oneDifferences))
                                  .Raw("zero_halves", KindJson(timing.zeroHalves))
                                  .Whole("out_of_range", timing.outOfRange)
                                  .Json();
  out << sys::JsonObject().Raw("timing", figures).Line();
}

}  // namespace tools
