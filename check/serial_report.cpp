// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/serial_report.h"

#include "check/report_text.h"
#include "system/french_numbers.h"
#include "system/json_text.h"

namespace check {
namespace {

constexpr double kUs = 1e3;
constexpr double kS = 1e9;

constexpr const char* kCheckSection = "« Vérifier la machine avant la voie » dans le README";

std::string Seconds(std::int64_t ns) {
  return sys::FrenchDecimal(static_cast<double>(ns) / kS, 1) + " s";
}

Advice AdviceFor(Verdict verdict) {
  return verdict == Verdict::kGood ? Advice::kNothingToChange : Advice::kCloseBusyPrograms;
}

std::string VerdictText(const SerialLineFigures& figures, Verdict verdict) {
  const std::string text = "Verdict : « " + std::string(VerdictWord(verdict)) + " ». ";
  const std::string margin = FrenchMilliseconds(figures.margin);
  switch (verdict) {
    case Verdict::kGood:
      return text + "La marge de " + margin +
             " a tenu largement : l'écrivain n'en a jamais pris la moitié.";
    case Verdict::kUsable:
      return text + "La marge de " + margin +
             " a tenu, mais l'écrivain en a pris plus de la moitié : une charge un peu plus "
             "forte viderait la file.";
    case Verdict::kInsufficient:
      return text + "La marge de " + margin +
             " n'a pas tenu : la file s'est vidée et la ligne est restée au repos, ce qui "
             "allonge un demi-bit 0 au-delà de ce qu'une centrale envoie.";
  }
  return text;
}

std::string AdviceSentence(Advice advice, const SerialLineFigures& figures) {
  if (advice == Advice::kNothingToChange)
    return "Rien à changer : la ligne série tient le signal, sans priorité temps réel.";
  return "Fermez les programmes qui prennent le processeur ou le disque (une compilation, un "
         "navigateur, une machine virtuelle) : l'écrivain du signal est revenu jusqu'à " +
         FrenchMilliseconds(figures.longestLate) +
         " en retard ; la ligne série n'a besoin ni de priorité temps réel ni d'un processeur "
         "réservé (voir " +
         std::string(kCheckSection) + ").";
}

}  // namespace

Verdict JudgeSerialLine(const SerialLineFigures& figures) {
  if (figures.underruns > 0 || figures.longestLate >= figures.margin) return Verdict::kInsufficient;
  if (2 * figures.longestLate > figures.margin) return Verdict::kUsable;
  return Verdict::kGood;
}

std::string SerialLineText(const SerialLineFigures& figures) {
  const Verdict verdict = JudgeSerialLine(figures);
  std::string text = figures.rateNote + "\n\n";
  text +=
      "Sur une ligne série, l'UART cadence lui-même chaque cellule : les interruptions de la "
      "machine n'atteignent pas le signal. Ce qui peut encore manquer, c'est l'écrivain qui "
      "garde au moins " +
      FrenchMilliseconds(figures.margin) + " de signal dans la file.\n";
  text += "Ligne mesurée pendant " + Seconds(figures.duration) +
          ", la voie coupée : " + sys::FrenchWhole(static_cast<long long>(figures.packets)) +
          " paquets de repos écrits.\n";
  text += "Plus grand retard de l'écrivain : " + FrenchMilliseconds(figures.longestLate) +
          " sur une marge de " + FrenchMilliseconds(figures.margin) + ".\n";
  text +=
      "File vidée : " + sys::FrenchWhole(static_cast<long long>(figures.underruns)) + " fois.\n\n";
  text += VerdictText(figures, verdict) + "\n";
  text += "Conseils :\n  - " + AdviceSentence(AdviceFor(verdict), figures) + "\n";
  return text;
}

std::string SerialLineJson(const SerialLineFigures& figures) {
  const Verdict verdict = JudgeSerialLine(figures);
  const Advice advice = AdviceFor(verdict);
  const std::string adviceJson =
      "[" +
      sys::JsonObject()
          .Text("kind",
                advice == Advice::kNothingToChange ? "nothing_to_change" : "close_busy_programs")
          .Text("text", AdviceSentence(advice, figures))
          .Json() +
      "]";
  return sys::JsonObject()
      .Text("verdict", VerdictWord(verdict))
      .Text("port", "serial")
      .Text("device", figures.device)
      .Text("rate_note", figures.rateNote)
      .Number("seconds", static_cast<double>(figures.duration) / kS)
      .Whole("packets", figures.packets)
      .Number("longest_late_us", static_cast<double>(figures.longestLate) / kUs)
      .Number("margin_us", static_cast<double>(figures.margin) / kUs)
      .Whole("underruns", figures.underruns)
      .Raw("advice", adviceJson)
      .Line();
}

}  // namespace check
