// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/report_text.h"

#include <algorithm>

#include "system/french_numbers.h"

namespace check {
namespace {

constexpr double kUs = 1e3;
constexpr double kMs = 1e6;
constexpr double kS = 1e9;

constexpr const char* kCheckSection = "« Vérifier la machine avant la voie » dans le README";
constexpr const char* kRealtimeSection = "« Priorité temps réel » dans le README";

std::string Percent(double share) { return sys::FrenchDecimal(100 * share, 1) + " %"; }

std::string Microseconds(std::int64_t ns) {
  return sys::FrenchDecimal(static_cast<double>(ns) / kUs, 0);
}

// A length from µs to ms, as fits.
std::string Length(std::int64_t ns) {
  if (ns < 1'000'000) return Microseconds(ns) + " µs";
  return sys::FrenchDecimal(static_cast<double>(ns) / kMs, 1) + " ms";
}

std::string Seconds(std::int64_t ns) {
  return sys::FrenchDecimal(static_cast<double>(ns) / kS, 1) + " s";
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "« " : ", « ") + word + " »";
  return text;
}

std::string SourcesText(const StallFigures& stalls) {
  std::string text = "Sources périodiques d'interruptions :\n";
  if (stalls.sources.empty()) return text + "  aucune : rien ne revient à une période fixe.\n";
  for (const auto& source : stalls.sources) {
    text += "  toutes les " + FrenchMilliseconds(source.period) + ", phase " +
            Microseconds(source.phase) + " µs : " + Microseconds(source.medianLength) +
            " µs en médiane, " + Microseconds(source.longLength) + " µs pour 9 sur 10\n";
  }
  return text;
}

std::string OthersText(const StallFigures& stalls) {
  std::string text = "Autres interruptions de " + Microseconds(kMaySpoilABit) +
                     " µs ou plus : " + sys::FrenchDecimal(stalls.OthersPerSecond(), 1) +
                     " par seconde";
  if (stalls.others > 0) text += " ; la plus longue : " + Length(stalls.longestOther);
  text += ".\nProcesseur pris 1 ms ou plus : ";
  if (stalls.takenAway == 0) return text + "jamais.\n";
  return text + sys::FrenchWhole(static_cast<long long>(stalls.takenAway)) + " fois, jusqu'à " +
         Length(stalls.longest) + ".\n";
}

std::string MachineText(const MachineFacts& machine) {
  std::string text = "Priorité temps réel : ";
  if (machine.realtime) {
    text += "accordée (SCHED_FIFO";
    if (machine.breaks.Needed()) {
      text += " ; le signal dort " + FrenchMilliseconds(machine.breaks.sleep.count()) +
              " toutes les " + FrenchMilliseconds(machine.breaks.every.count()) + " pour le noyau";
    }
    text += ").\n";
  } else {
    text +=
        "refusée, donc un autre programme peut prendre le processeur au signal pendant des "
        "millisecondes.\n";
  }
  text += "Processeur isolé ou nohz_full : ";
  if (machine.signalProcessor) {
    text += "le processeur " + std::to_string(*machine.signalProcessor) +
            " (isolé, isolcpus), que le signal prend.\n";
  } else if (machine.quietProcessor) {
    text += "le processeur " + std::to_string(*machine.quietProcessor) +
            " (nohz_full) ; le signal ne s'y place pas, car d'autres programmes y tournent : "
            "seul un processeur isolé (isolcpus) lui est réservé.\n";
  } else {
    text += "aucun ; le signal tourne où l'ordonnanceur le met.\n";
  }
  if (!machine.governors.empty())
    text += "Gouverneur de fréquence : " + Joined(machine.governors) + ".\n";
  return text;
}

std::string ProgrammingText(const replay::ReplayedProgramming& run) {
  if (!run.completed) {
    return "s'arrêterait à l'étape « " + run.stoppedAt + " » après " + Seconds(run.length) +
           ", faute d'assez de paquets bons";
  }
  return "aboutit en " + Seconds(run.length) + " ; " +
         sys::FrenchWhole(static_cast<long long>(run.sent)) + " paquets envoyés, dont " +
         sys::FrenchWhole(static_cast<long long>(run.resent)) + " renvoyés pour des paquets abîmés";
}

// "; de 89,0 à 98,2 % d'un quart de la mesure à l'autre".
std::string SpreadText(const std::vector<double>& parts) {
  if (parts.size() < 2) return {};
  const auto [least, most] = std::minmax_element(parts.begin(), parts.end());
  return " ; de " + sys::FrenchDecimal(100 * *least, 1) + " à " + Percent(*most) +
         " d'un quart de la mesure à l'autre";
}

std::string PredictionText(const Prediction& prediction) {
  const auto count = [](int received, int sent) {
    return " (" + sys::FrenchWhole(received) + " sur " + sys::FrenchWhole(sent) + ")";
  };
  return "Ce qu'un décodeur recevrait, la mesure rejouée sous le signal et son planificateur :\n"
         "  mode exploitation : " +
         Percent(prediction.OperationShare()) + " des paquets" +
         count(prediction.operationReceived, prediction.operationSent) +
         SpreadText(prediction.operationParts) +
         "\n  paquets d'écriture de la programmation : " + Percent(prediction.WriteShare()) +
         count(prediction.writeReceived, prediction.writeSent) +
         "\n  programmation d'adresse : " + ProgrammingText(prediction.programming) + ".\n";
}

}  // namespace

std::string FrenchMilliseconds(std::int64_t nanoseconds) {
  std::string text = sys::FrenchDecimal(static_cast<double>(nanoseconds) / kMs, 3);
  const std::size_t comma = text.find(',');
  if (comma != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == ',') text.pop_back();
  }
  return text + " ms";
}

std::string VerdictSentence(const MachineReport& report) {
  const Prediction& prediction = report.prediction;
  std::string text = "Verdict : « " + std::string(VerdictWord(report.verdict)) + " ». ";
  switch (report.verdict) {
    case Verdict::kGood:
      return text +
             "Une programmation aboutit sans renvoyer plus d'un paquet sur dix, et le mode "
             "exploitation atteint au moins 95 %.";
    case Verdict::kUsable:
      text += "Une programmation aboutit dans le temps qui lui est donné, ";
      if (prediction.ResentShare() > kGoodResentAtMost)
        return text + "mais en renvoyant " + Percent(prediction.ResentShare()) +
               " de paquets en plus de ceux du script.";
      return text + "mais le mode exploitation n'atteint que " +
             Percent(prediction.OperationShare()) + ".";
    case Verdict::kInsufficient:
      return text + "Une programmation d'adresse s'arrêterait avant la fin, à l'étape « " +
             prediction.programming.stoppedAt + " ».";
  }
  return text;
}

std::string AdviceText(Advice advice, const MachineReport& report) {
  switch (advice) {
    case Advice::kGrantRealtime:
      return "Accordez au programme la priorité temps réel : une ligne « @lp - rtprio 10 » dans "
             "/etc/security/limits.d/quendra.conf puis une nouvelle session, ou « sudo setcap "
             "cap_sys_nice+ep » sur le programme (voir " +
             std::string(kRealtimeSection) + ").";
    case Advice::kCloseBusyPrograms:
      return "Fermez les programmes qui prennent le processeur (une compilation, un navigateur, "
             "une machine virtuelle) : il a été pris au signal " +
             sys::FrenchWhole(static_cast<long long>(report.stalls.takenAway)) +
             " fois pour 1 ms ou plus pendant la mesure (voir " + kCheckSection + ").";
    case Advice::kGovernorPerformance:
      return "Mettez le gouverneur de fréquence sur « performance » au lieu de " +
             Joined(report.machine.governors) +
             " : « sudo cpupower frequency-set -g performance » (paquet linux-cpupower ; voir " +
             kCheckSection + ").";
    case Advice::kIsolateProcessor: {
      const std::string last = std::to_string(report.machine.processors.back());
      return "Réservez un processeur au signal : ajoutez « isolcpus=" + last +
             " nohz_full=" + last +
             " » à la ligne de commande du noyau (GRUB_CMDLINE_LINUX dans /etc/default/grub, "
             "puis « sudo update-grub » et un redémarrage) ; le signal s'y placera de lui-même "
             "(voir " +
             kCheckSection + ").";
    }
    case Advice::kAnotherMachine:
      return "Rien de ce qui se règle ici ne donnerait mieux : essayez une autre machine, un PC "
             "réel de préférence à une machine virtuelle (voir " +
             std::string(kCheckSection) + ").";
    case Advice::kNothingToChange: return "Rien à changer : la machine tient le signal.";
  }
  return {};
}

std::string ReportText(const MachineReport& report) {
  std::string text = "Machine mesurée pendant " + Seconds(report.stalls.duration) + " : " +
                     sys::FrenchWhole(static_cast<long long>(report.stalls.stalls)) +
                     " interruptions d'un fil qui tourne comme le signal.\n\n";
  text += SourcesText(report.stalls) + OthersText(report.stalls) + MachineText(report.machine);
  text += "\n" + PredictionText(report.prediction) + "\n" + VerdictSentence(report) + "\n";
  text += "Conseils :\n";
  for (const Advice advice : report.advice) text += "  - " + AdviceText(advice, report) + "\n";
  return text;
}

}  // namespace check
