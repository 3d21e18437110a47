// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/decode_command.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "quendra_version.h"
#include "system/after_colon.h"
#include "system/command_words.h"
#include "system/file_error.h"
#include "system/number_text.h"
#include "system/system_error.h"
#include "tools/decode_report.h"
#include "track/decode/decode.h"

namespace tools {
namespace {

constexpr std::string_view kUsage =
    "Utilisation : quendra-decode [options] TRACE.vcd\n"
    "Montre ce qu'un décodeur sur la voie reçoit d'une trace (celle de --trace, ou tout\n"
    "fichier VCD avec un fil de signal) : chaque paquet avec son heure, ses octets et son\n"
    "sens, les paquets identiques à la suite regroupés, les paquets mauvais avec la raison.\n"
    "\n"
    "  --signal NOM          fil du signal (D0 par défaut)\n"
    "  --power NOM           fil de l'alimentation de la voie (D1 par défaut, s'il existe ;\n"
    "                        sans lui, tout le signal compte)\n"
    "  --sample-period µs    période d'échantillonnage de l'enregistrement, en µs, qui élargit\n"
    "                        chaque limite d'autant (par défaut : d'après la grille des\n"
    "                        instants de changement ; 0 : temps exacts)\n"
    "  --durations           ajoute les durées des demi-bits par sorte : nombre, minimum,\n"
    "                        médiane, 1er et 99e centiles, maximum, hors limites, et les\n"
    "                        préambules plus courts que ce qu'une centrale doit envoyer\n"
    "                        (--timing, son ancien nom, reste compris)\n"
    "  --json                écrit des lignes JSON au lieu du texte\n"
    "  --help                affiche cette aide\n"
    "  --version             affiche la version et la licence\n"
    "\n"
    "Code de sortie : 0 si tous les paquets sont bons, 1 si certains sont mauvais ou\n"
    "si la trace n'en a aucun, 2 si la trace n'a pas pu être lue ou si la ligne de\n"
    "commande est fausse.\n"
    "\n";

struct Command {
  track::decode::DecodeOptions options;
  std::string trace;
  bool durations = false;
  bool json = false;
  bool help = false;
  bool version = false;
};

constexpr std::string_view kSignal = "--signal";
constexpr std::string_view kPower = "--power";
constexpr std::string_view kSamplePeriod = "--sample-period";
constexpr std::string_view kDurations = "--durations";
constexpr std::string_view kTiming = "--timing";
constexpr std::string_view kJson = "--json";
// --durations under both its names, as a message gives it.
constexpr std::string_view kDurationsNames = "--durations (ou --timing)";

// The value of the option in hand, which must have one.
std::string RequiredValue(sys::CommandWords& words, std::string_view name) {
  const auto value = words.Value(name);
  if (!value) sys::Refuse("l'option " + std::string(name) + " attend une valeur.");
  return std::string(*value);
}

track::decode::Picoseconds ParseSamplePeriod(const std::string& text) {
  const auto value = sys::ParseDecimal(text);
  if (!value || *value < 0 || *value > 1000) {
    sys::Refuse("période d'échantillonnage « " + text +
                " » : il faut un nombre de µs entre 0 et 1\u202f000.");
  }
  return track::decode::Microseconds(*value);
}

bool NamesATiming(std::optional<std::string_view> word) {
  return word == "clock" || word == "count";
}

// --timing is the first name of --durations and takes no value; quendra has
// a --timing of its own, which takes "clock" or "count", and a user who
// gives one of those here has that one in mind.
void CheckTimingWord(sys::CommandWords& words) {
  const std::string_view word = words.Current();
  const bool joined = word.size() > kTiming.size();
  const auto value = joined ? std::optional(word.substr(kTiming.size() + 1)) : words.Peek();
  if (NamesATiming(value)) {
    sys::Refuse("« --timing " + std::string(*value) +
                " » est une option de quendra, qui choisit comment minuter le signal ; "
                "quendra-decode lit une trace déjà faite, et son option --durations (ou "
                "--timing, sans valeur) ajoute les durées des demi-bits.");
  }
  if (joined) sys::Refuse("l'option " + std::string(kDurationsNames) + " ne prend pas de valeur.");
}

// The options of quendra-decode, each said once; --help and --version only
// ask for a text, and saying one twice asks for the same.
class DecodeWords {
 public:
  bool Take(sys::CommandWords& words) { return sys::TakeOption(*this, kOptions, words); }

  Command& command() { return command_; }

 private:
  void TakeHelp(sys::CommandWords&) { command_.help = true; }
  void TakeVersion(sys::CommandWords&) { command_.version = true; }
  void TakeDurations(sys::CommandWords&) {
    sys::Once(command_.durations, kDurationsNames);
    command_.durations = true;
  }
  void TakeTiming(sys::CommandWords& words) {
    CheckTimingWord(words);
    TakeDurations(words);
  }
  void TakeJson(sys::CommandWords&) {
    sys::Once(command_.json, kJson);
    command_.json = true;
  }
  void TakeSignal(sys::CommandWords& words) {
    sys::Once(signalGiven_, kSignal);
    command_.options.signal = RequiredValue(words, kSignal);
    signalGiven_ = true;
  }
  void TakePower(sys::CommandWords& words) {
    sys::Once(command_.options.power.has_value(), kPower);
    command_.options.power = RequiredValue(words, kPower);
  }
  void TakeSamplePeriod(sys::CommandWords& words) {
    sys::Once(command_.options.samplePeriod.has_value(), kSamplePeriod);
    command_.options.samplePeriod = ParseSamplePeriod(RequiredValue(words, kSamplePeriod));
  }

  static const sys::OptionRow<DecodeWords> kOptions[9];

  Command command_;
  bool signalGiven_ = false;
};

const sys::OptionRow<DecodeWords> DecodeWords::kOptions[] = {
    {"--help", false, &DecodeWords::TakeHelp},
    {"-h", false, &DecodeWords::TakeHelp},
    {"--version", false, &DecodeWords::TakeVersion},
    {kDurations, false, &DecodeWords::TakeDurations},
    {kTiming, true, &DecodeWords::TakeTiming},
    {kJson, false, &DecodeWords::TakeJson},
    {kSignal, true, &DecodeWords::TakeSignal},
    {kPower, true, &DecodeWords::TakePower},
    {kSamplePeriod, true, &DecodeWords::TakeSamplePeriod},
};

Command ParseCommand(std::span<const std::string> arguments) {
  DecodeWords options;
  Command& command = options.command();
  const std::vector<std::string_view> all(arguments.begin(), arguments.end());
  sys::CommandWords words(all);
  while (!words.Done()) {
    const std::string word(words.Take());
    if (options.Take(words)) continue;
    if (word.starts_with("-") && word != "-") sys::Refuse("option inconnue « " + word + " ».");
    if (!command.trace.empty()) {
      sys::Refuse("une seule trace à la fois (« " + command.trace + " », puis « " + word + " »).");
    }
    command.trace = word;
  }
  const bool needsTrace = !command.help && !command.version;
  if (needsTrace && command.trace.empty())
    sys::Refuse("quelle trace ? Donnez le nom d'un fichier VCD.");
  return command;
}

}  // namespace

int RunDecodeCommand(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  Command command;
  try {
    command = ParseCommand(arguments);
  } catch (const sys::InputError& error) {
    err << "quendra-decode : " << sys::AfterColon(error.what())
        << "\nEssayez « quendra-decode --help ».\n";
    return kUnreadable;
  }
  if (command.help) {
    out << kUsage << quendra::VersionLine();
    return kAllGood;
  }
  if (command.version) {
    out << quendra::VersionText("quendra-decode");
    return kAllGood;
  }
  TextReport text(out);
  JsonReport json(out);
  track::decode::RunListener& report =
      command.json ? static_cast<track::decode::RunListener&>(json) : text;
  track::decode::RunGrouper runs(report);
  track::decode::DecodeResult result;
  try {
    result = command.trace == "-"
                 ? track::decode::Decode(std::cin, "« entrée standard »", command.options, runs)
                 : track::decode::DecodeFile(command.trace, command.options, runs);
  } catch (const std::exception& error) {
    runs.Finish();
    err << "quendra-decode : " << sys::AfterColon(error.what()) << '\n';
    return kUnreadable;
  }
  runs.Finish();
  if (command.json) {
    if (command.durations) WriteJsonTiming(out, result.timing);
  } else {
    WriteTextSummary(out, runs, result);
    if (command.durations) {
      WriteTextTiming(out, result.timing);
      WriteTextPreambles(out, runs);
    }
  }
  out.flush();
  if (runs.packets() == 0) {
    err << "quendra-decode : aucun paquet sur le fil « " << command.options.signal
        << " » : est-ce le bon fil ? --signal NOM choisit le fil du signal, --power NOM celui "
           "de l'alimentation de la voie (le signal ne compte que lorsqu'il est haut).\n";
    return kSomeBad;
  }
  return runs.badPackets() == 0 ? kAllGood : kSomeBad;
}

}  // namespace tools
