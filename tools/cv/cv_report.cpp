// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_report.h"

#include <cstdio>

#include "dcc/cv_numbers.h"
#include "store/json_text.h"
#include "system/french_numbers.h"

namespace tools {
namespace {

using store::JsonString;

constexpr const char* kProgram = "quendra-cv : ";

std::string Bits(std::uint8_t value) { return BinaryOf(value).substr(2); }

std::string DescribeWrite(const programming::CvWrite& write) {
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

void CvTextReport::AddressSet(int address, const std::vector<programming::CvWrite>& writes,
                              bool storedForWindow) {
  out_ << "adresse " << address << " programmée"
       << (address > dcc::kHighestShortAddress ? " (longue)" : " (courte)") << " :";
  for (std::size_t i = 0; i < writes.size(); ++i)
    out_ << (i == 0 ? " " : ", ") << DescribeWrite(writes[i]);
  out_ << '\n';
  if (storedForWindow) {
    out_ << "« loco1.txt » contient maintenant l'adresse " << address << " pour la fenêtre\n";
  } else {
    out_ << "« loco1.txt » reste tel quel : la fenêtre ne conduit que les adresses 0 à 15\n";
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
  out_ << "{\"cv\":" << cv << ",\"value\":" << int{value} << "}\n";
}

void CvJsonReport::CvWritten(int cv, std::uint8_t value) {
  out_ << "{\"cv\":" << cv << ",\"written\":" << int{value} << "}\n";
}

void CvJsonReport::AddressSet(int address, const std::vector<programming::CvWrite>& writes,
                              bool storedForWindow) {
  out_ << "{\"address\":" << address
       << ",\"long\":" << (address > dcc::kHighestShortAddress ? "true" : "false")
       << ",\"writes\":[";
  for (std::size_t i = 0; i < writes.size(); ++i) {
    out_ << (i == 0 ? "" : ",") << "{\"cv\":" << writes[i].cv;
    if (writes[i].bit >= 0) out_ << ",\"bit\":" << writes[i].bit;
    out_ << ",\"value\":" << int{writes[i].value} << "}";
  }
  out_ << "],\"loco1_txt\":" << (storedForWindow ? "true" : "false") << "}\n";
}

void CvJsonReport::Dumped(const DecoderCvs& cvs, const std::vector<int>& unread) {
  for (const int cv : kDumpCvs) {
    const auto value = cvs.Get(cv);
    out_ << "{\"cv\":" << cv << ",\"value\":" << (value ? std::to_string(*value) : "null");
    if (value) out_ << ",\"meaning\":" << JsonString(cvs.Meaning(cv));
    out_ << "}\n";
  }
  out_ << "{\"summary\":{";
  const auto address = cvs.AddressInUse();
  const auto longInUse = cvs.LongAddressInUse();
  out_ << "\"address\":" << (address ? std::to_string(*address) : "null")
       << ",\"long_address\":" << (longInUse ? (*longInUse ? "true" : "false") : "null");
  const auto reversed = cvs.ConfigBit(dcc::kConfigReversed);
  out_ << ",\"reversed\":" << (reversed ? (*reversed ? "true" : "false") : "null");
  const auto steps = cvs.ConfigBit(dcc::kConfigSpeedSteps);
  out_ << ",\"speed_steps\":" << (steps ? (*steps ? "\"28/128\"" : "\"14\"") : "null");
  const auto maker = cvs.Get(dcc::kCvMaker);
  out_ << ",\"maker\":" << (maker ? std::to_string(*maker) : "null");
  const auto makerName = maker ? MakerName(*maker) : std::nullopt;
  if (makerName) out_ << ",\"maker_name\":" << JsonString(*makerName);
  out_ << ",\"unread\":" << unread.size() << "}}\n";
}

void CvJsonReport::Failed(int cv, const std::string& what, const std::string& why) {
  out_ << "{";
  if (cv > 0) out_ << "\"cv\":" << cv << ",";
  out_ << "\"error\":" << JsonString(what + " : " + why) << "}\n";
  text_.Failed(cv, what, why);
}

}  // namespace tools
