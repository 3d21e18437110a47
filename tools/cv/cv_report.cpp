// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_report.h"

#include <cstdio>

#include "dcc/cv_numbers.h"
#include "system/french_numbers.h"
#include "system/json_text.h"

namespace tools {
namespace {

using sys::JsonObject;

constexpr const char* kProgram = "quendra-cv : ";

std::string Bits(std::uint8_t value) { return BinaryOf(value).substr(2); }

std::string DescribeWrite(const service_mode::CvWrite& write) {
  if (write.bit < 0) return "CV " + std::to_string(write.cv) + " = " + std::to_string(write.value);
  return "bit " + std::to_string(write.bit) + " du CV " + std::to_string(write.cv) + " = " +
         std::to_string(write.value);
}

std::string Row(int cv, const std::string& value, const std::string& bits,
                const std::string& meaning) {
  char start[32];
  std::snprintf(start, sizeof start, "%4d  %6s  %-8s  ", cv, value.c_str(), bits.c_str());
  return start + meaning + "\n";
}

}  // namespace

std::string BinaryOf(std::uint8_t value) {
  std::string text = "0b";
  for (int bit = 7; bit >= 0; --bit) text += ((value >> bit) & 1) != 0 ? '1' : '0';
  return text;
}

void CvTextReport::CvRead(int cv, std::uint8_t value) {
  out_ << "CV " << cv << " = " << int{value} << " (" << BinaryOf(value) << ")\n";
}

void CvTextReport::CvWritten(int cv, std::uint8_t value) {
  out_ << "CV " << cv << " = " << int{value} << " (" << BinaryOf(value) << ") écrit et confirmé\n";
}

void CvTextReport::AddressSet(int address, const std::vector<service_mode::CvWrite>& writes) {
  out_ << "adresse " << address << " programmée"
       << (address > dcc::kHighestShortAddress ? " (longue)" : " (courte)") << " :";
  for (std::size_t i = 0; i < writes.size(); ++i)
    out_ << (i == 0 ? " " : ", ") << DescribeWrite(writes[i]);
  out_ << '\n';
}

void CvTextReport::LocoFileDone(int address, LocoFile outcome) {
  switch (outcome) {
    case LocoFile::kWritten:
      out_ << "« loco1.txt » contient maintenant l'adresse " << address << " pour la fenêtre\n";
      return;
    case LocoFile::kNotForWindow:
      out_ << "« loco1.txt » reste tel quel : la fenêtre ne conduit que les adresses 0 à 15, et le "
              "décodeur répond maintenant à l'adresse "
           << address << '\n';
      return;
    case LocoFile::kAddressUnsure:
      err_ << kProgram << "« loco1.txt » reste tel quel : l'adresse " << address
           << " n'a pas été confirmée jusqu'au bout, le décodeur peut répondre à une autre.\n";
      return;
  }
}

void CvTextReport::Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) {
  out_ << "  CV  valeur  binaire   signification\n";
  for (const int cv : kDumpCvs) {
    const auto value = cvs.Get(cv);
    out_ << (value ? Row(cv, std::to_string(*value), Bits(*value), cvs.Meaning(cv))
                   : Row(cv, "-", "-", "pas lu"));
  }
  for (const auto& item : cvs.Summary()) out_ << item.label << " : " << item.text << '\n';
  if (!unread.empty()) {
    out_ << unread.size() << " CV sur " << kDumpCvs.size()
         << (unread.size() == 1 ? " n'a pas pu être lu\n" : " n'ont pas pu être lus\n");
  }
}

void CvTextReport::Failed(int, const std::string& what, const std::string& why) {
  err_ << kProgram << what << " : " << why << ".\n";
}

void CvTextReport::Progress(const std::string& done, int finished, int planned,
                            std::optional<int> secondsLeft) {
  err_ << kProgram << done << " (" << finished << " sur " << planned << ")";
  if (finished < planned && secondsLeft)
    err_ << " ; reste environ " << sys::FrenchWhole(*secondsLeft) << " s";
  err_ << '\n' << std::flush;
}

void CvJsonReport::CvRead(int cv, std::uint8_t value) {
  out_ << JsonObject().Whole("cv", cv).Whole("value", value).Line();
}

void CvJsonReport::CvWritten(int cv, std::uint8_t value) {
  out_ << JsonObject().Whole("cv", cv).Whole("written", value).Line();
}

void CvJsonReport::AddressSet(int address, const std::vector<service_mode::CvWrite>& writes) {
  const std::string written = sys::JsonList(writes, [](const service_mode::CvWrite& write) {
    JsonObject json;
    json.Whole("cv", write.cv);
    if (write.bit >= 0) json.Whole("bit", write.bit);
    return json.Whole("value", write.value).Json();
  });
  out_ << JsonObject()
              .Whole("address", address)
              .Flag("long", address > dcc::kHighestShortAddress)
              .Raw("writes", written)
              .Line();
}

void CvJsonReport::LocoFileDone(int address, LocoFile outcome) {
  if (outcome == LocoFile::kWritten) {
    out_ << JsonObject().Whole("loco1_txt", address).Line();
    return;
  }
  out_ << JsonObject()
              .Null("loco1_txt")
              .Whole("last_address", address)
              .Text("kept_because",
                    outcome == LocoFile::kNotForWindow ? "not_for_window" : "address_unsure")
              .Line();
  if (outcome == LocoFile::kAddressUnsure) text_.LocoFileDone(address, outcome);
}

void CvJsonReport::Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) {
  for (const int cv : kDumpCvs) {
    const auto value = cvs.Get(cv);
    JsonObject json;
    json.Whole("cv", cv).MaybeWhole("value", value);
    if (value) json.Text("meaning", cvs.Meaning(cv));
    out_ << json.Line();
  }
  const auto steps = cvs.ConfigBit(dcc::kConfigSpeedSteps);
  const auto maker = cvs.Get(dcc::kCvMaker);
  const auto makerName = maker ? MakerName(*maker) : std::nullopt;
  JsonObject summary;
  summary.MaybeWhole("address", cvs.AddressInUse())
      .MaybeFlag("long_address", cvs.LongAddressInUse())
      .MaybeFlag("reversed", cvs.ConfigBit(dcc::kConfigReversed))
      .MaybeText("speed_steps",
                 steps ? std::optional<std::string>(*steps ? "28/128" : "14") : std::nullopt)
      .MaybeWhole("maker", maker);
  if (makerName) summary.Text("maker_name", *makerName);
  out_ << JsonObject().Raw("summary", summary.Whole("unread", unread.size()).Json()).Line();
}

void CvJsonReport::Failed(int cv, const std::string& what, const std::string& why) {
  JsonObject json;
  if (cv > 0) json.Whole("cv", cv);
  out_ << json.Text("error", what + " : " + why).Line();
  text_.Failed(cv, what, why);
}

}  // namespace tools
