// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <optional>
#include <utility>

#include "dcc/cv_numbers.h"
#include "programming/new_address.h"
#include "quendra_version.h"
#include "store/address.h"
#include "system/command_words.h"
#include "system/file_error.h"
#include "track/signal/timing.h"
#include "track/track_options.h"

namespace app {
namespace {

constexpr std::string_view kTiming = "--timing";

std::optional<track::SignalTiming> TimingFor(std::string_view value) {
  if (value == "clock") return track::SignalTiming::kClock;
  if (value == "count") return track::SignalTiming::kCount;
  return std::nullopt;
}

// The program's own options, beside those of the track and of --check.
class ProgramWords {
 public:
  bool Take(sys::CommandWords& words) { return sys::TakeOption(*this, kOptions, words); }

  // kHelp or kVersion as soon as one is given: the rest is not read.
  CommandLine::Action action() const { return action_; }
  track::SignalTiming timing() const { return timing_; }
  bool timingNamed() const { return timingNamed_; }

 private:
  void TakeHelp(sys::CommandWords&) { action_ = CommandLine::Action::kHelp; }
  void TakeVersion(sys::CommandWords&) { action_ = CommandLine::Action::kVersion; }
  void TakeTiming(sys::CommandWords& words);

  static const sys::OptionRow<ProgramWords> kOptions[4];

  CommandLine::Action action_ = CommandLine::Action::kRun;
  track::SignalTiming timing_ = track::SignalTiming::kClock;
  bool timingNamed_ = false;
};

const sys::OptionRow<ProgramWords> ProgramWords::kOptions[] = {
    {"--help", false, &ProgramWords::TakeHelp},
    {"-h", false, &ProgramWords::TakeHelp},
    {"--version", false, &ProgramWords::TakeVersion},
    {kTiming, true, &ProgramWords::TakeTiming},
};

void ProgramWords::TakeTiming(sys::CommandWords& words) {
  sys::Once(timingNamed_, kTiming);
  const auto value = words.Value(kTiming);
  const auto timing = value ? TimingFor(*value) : std::nullopt;
  if (!timing) {
    throw sys::InputError(
        "l'option --timing attend « clock » (horloge) ou « count » (comptage q1 de "
        "« freq.txt »)" +
        (value ? ", pas « " + std::string(*value) + " »." : std::string(".")));
  }
  timingNamed_ = true;
  timing_ = *timing;
}

[[noreturn]] void RefuseWord(std::string_view word) {
  if (word.starts_with("-"))
    throw sys::InputError("option inconnue « " + std::string(word) + " ».");
  throw sys::InputError("argument inattendu « " + std::string(word) + " ».");
}

// The track options that name a serial line, the only ones --check takes:
// on such a line it measures the signal's writer with the track unpowered.
bool NamesTheSerialLine(std::string_view option) {
  return option == "--port" || option == "--power" || option == "--virtual-serial" ||
         option == "--virtual-latency";
}

// The picture and the profile show the machine's stalls, which a serial
// line's signal does not meet.
void RefuseStallFiles(const CheckOptions& check) {
  for (const auto& [file, option] :
       {std::pair{&check.picture, "--picture"}, std::pair{&check.profile, "--profile"}}) {
    if (file->has_value()) {
      throw sys::InputError("l'option " + std::string(option) +
                            " montre les interruptions de la machine, que le signal d'une "
                            "ligne série ne rencontre pas : elle ne va pas avec une ligne série.");
    }
  }
}

// --check measures the machine and drives no track: no option of the track
// goes with it but those of a serial line, and none of its own goes without
// it. `otherOption` is the first given that names no serial line.
CommandLine CheckOrRun(const CheckWords& check, const track::TrackOptionReader& track,
                       std::string_view trackOption, std::string_view otherOption) {
  CommandLine line;
  if (check.asked()) {
    line.action = CommandLine::Action::kCheck;
    line.check = check.options();
    if (trackOption.empty()) return line;
    line.options.track = track.Finish();
    if (!line.options.track.port.serialLine()) {
      throw sys::InputError(
          "l'option --check mesure la machine sans piloter de voie : elle ne va pas avec " +
          std::string(trackOption) + ".");
    }
    if (!otherOption.empty()) {
      throw sys::InputError(
          "sur une ligne série, l'option --check mesure l'écriture du signal, la voie coupée : "
          "elle ne va pas avec " +
          std::string(otherOption) + ".");
    }
    RefuseStallFiles(line.check);
  } else if (!check.firstOption().empty()) {
    throw sys::InputError("l'option " + std::string(check.firstOption()) +
                          " règle la vérification de la machine : elle demande --check.");
  }
  return line;
}

CommandLine Parse(std::span<const std::string_view> arguments) {
  ProgramWords program;
  track::TrackOptionReader track;
  CheckWords check;
  // The first option given of those that drive the track.
  std::string_view trackOption;
  std::string_view otherOption;
  sys::CommandWords words(arguments);
  while (!words.Done()) {
    const std::string_view word = words.Take();
    if (check.Take(words)) continue;
    if (!program.Take(words) && !track.Read(words)) RefuseWord(word);
    if (program.action() != CommandLine::Action::kRun) {
      CommandLine line;
      line.action = program.action();
      return line;
    }
    const std::string_view option = word.substr(0, word.find('='));
    if (trackOption.empty()) trackOption = option;
    if (otherOption.empty() && !NamesTheSerialLine(option)) otherOption = option;
  }
  CommandLine line = CheckOrRun(check, track, trackOption, otherOption);
  if (line.action == CommandLine::Action::kCheck) return line;
  line.options.track = track.Finish();
  if (program.timingNamed() && line.options.track.port.serialLine()) {
    sys::Refuse(
        "l'option --timing règle la cadence du port parallèle : sur une ligne série, le port "
        "cadence lui-même chaque demi-bit. Retirez --timing.");
  }
  line.options.track.timing = program.timing();
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  try {
    return Parse(arguments);
  } catch (const sys::InputError& error) {
    CommandLine line;
    line.action = CommandLine::Action::kRefuse;
    line.error = error.what();
    return line;
  }
}

std::string UsageText() {
  const auto range = [](int lowest, int highest) {
    return "de " + std::to_string(lowest) + " à " + std::to_string(highest);
  };
  return "Utilisation : quendra [--virtual [--virtual-address N] [--virtual-silent]\n"
         "                       | --port PORT [--power SORTIE]\n"
         "                       | --virtual-serial [--virtual-latency MS]]\n"
         "                      [--trace FICHIER]\n"
         "                      [--ack LIGNE [--ack-max MS]] [--timing clock|count]\n"
         "              quendra --check [--seconds N] [--picture FICHIER.png]\n"
         "                      [--profile FICHIER.csv] [--json]\n"
         "              quendra --check (--port serial:PÉRIPHÉRIQUE [--power SORTIE]\n"
         "                      | --virtual-serial) [--seconds N] [--json]\n"
         "\n"
         "Centrale DCC pour une locomotive : le signal de la voie sort sur les lignes D0\n"
         "(signal) et D1 (alimentation de la voie) du port parallèle.\n"
         "\n"
         "Options :\n"
         "  --virtual         aucun matériel : un port virtuel reçoit les écritures, et\n"
         "                    un décodeur virtuel les lit ; la barre d'état montre à la\n"
         "                    fin de chaque opération ce que fait sa locomotive\n"
         "  --virtual-address N\n"
         "                    l'adresse (CV 1) du décodeur virtuel au départ, " +
         range(dcc::kLowestShortAddress, dcc::kHighestShortAddress) +
         "\n"
         "                    (3 sans cette option)\n"
         "  --virtual-silent  le décodeur virtuel ne répond pas sur la ligne\n"
         "                    d'acquittement\n"
         "  --port PORT       le port à piloter : /dev/parportN (ppdev), ou « io » pour\n"
         "                    l'accès direct à l'adresse 888 (droits root nécessaires) ;\n"
         "                    sans cette option, le port parallèle de l'adresse 888 par\n"
         "                    ppdev ; « serial:/dev/ttyUSB0 » pour une ligne série, le\n"
         "                    signal sur TX\n"
         "  --power SORTIE    sur une ligne série, la sortie qui alimente la voie : rts\n"
         "                    (par défaut, la voie alimentée broche haute) ou dtr, « ! »\n"
         "                    devant pour une validation active à 0 ; none sans lignes\n"
         "                    de modem : la voie ne peut alors pas être coupée\n"
         "  --virtual-serial  comme --virtual, derrière un adaptateur série virtuel\n"
         "  --virtual-latency MS\n"
         "                    ses nouvelles de CTS toutes les MS ms, de 0 à 16 (0 par\n"
         "                    défaut)\n"
         "  --trace FICHIER   enregistre chaque écriture sur le port, avec son heure,\n"
         "                    dans FICHIER (Value Change Dump) : « quendra-decode\n"
         "                    FICHIER » y lit les paquets qu'un décodeur recevrait,\n"
         "                    PulseView et GTKWave le montrent. Un fichier de ce nom\n"
         "                    est remplacé, sauf « loco1.txt » et « freq.txt », que la\n"
         "                    trace effacerait\n"
         "  --timing clock    chaque demi-bit minuté sur l'horloge monotone (par\n"
         "                    défaut) : " +
         track::OneHalfText() +
         " pour un bit 1, trois fois plus pour un\n"
         "                    bit 0, sans étalonnage ni « freq.txt »\n"
         "  --timing count    chaque demi-bit compté en tours de boucle : q1 de\n"
         "                    « freq.txt » pour un bit 1, trois fois q1 pour un bit 0 ;\n"
         "                    il faut d'abord étalonner (« Test du codeur », puis\n"
         "                    « recherche fréquence »)\n"
         "  --ack LIGNE       la ligne d'état du port où le capteur de courant de la\n"
         "                    voie de programmation signale la réponse du décodeur :\n"
         "                    ack (broche 10), busy (11), paper (12), select (13) ou\n"
         "                    error (15), ou sur une ligne série cts, dsr, dcd ou ri ;\n"
         "                    « ! » devant le nom quand le capteur tire la\n"
         "                    broche à 0 (« --ack '!busy' »). La programmation vérifie\n"
         "                    alors l'adresse écrite, et l'entrée en mode service lit\n"
         "                    l'adresse que le décodeur détient.\n"
         "  --ack-max MS      la plus longue réponse du décodeur acceptée, en ms (8 par\n"
         "                    défaut, 30 au plus), pour les décodeurs qui répondent\n"
         "                    longtemps\n"
         "  --check           vérifie la machine avant la voie, sans fenêtre ni port :\n"
         "                    mesure ce qui prend le processeur au signal, prédit la\n"
         "                    part des paquets qu'un décodeur recevrait, donne un\n"
         "                    verdict (bon, utilisable ou insuffisant) et des conseils ;\n"
         "                    sur une ligne série, la voie coupée, le retard de\n"
         "                    l'écriture du signal sur sa marge de 20 ms\n"
         "  --seconds N       la durée de la mesure, de 5 à 600 s (20 sans cette option)\n"
         "  --picture FICHIER l'image PNG de la mesure, le verdict en titre\n"
         "  --profile FICHIER la mesure elle-même (CSV), à joindre à une question\n"
         "  --json            le rapport en un objet JSON, pour un script\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version et la licence\n"
         "\n"
         "Les fichiers « loco1.txt » (adresse de la loco) et « freq.txt » (comptage q1)\n"
         "sont lus et écrits dans le dossier courant ; « freq.txt » ne sert qu'avec\n"
         "--timing count, à l'étalonnage et au test de fréquence. L'adresse de la loco\n"
         "va " +
         range(store::kLowestAddress, store::kHighestAddress) + ", celle qu'on programme " +
         range(programming::kLowestNewAddress, programming::kHighestNewAddress) +
         ".\n"
         "\n"
         "Code de sortie : 0 quand la fenêtre est fermée, 2 pour une ligne de commande\n"
         "refusée ou une trace impossible à créer, 128 plus le numéro du signal après\n"
         "un signal d'arrêt (129 à la perte du serveur X). Avec --check : 0 pour « bon »\n"
         "ou « utilisable », 1 pour « insuffisant », 2 pour une ligne de commande\n"
         "refusée ou un fichier impossible à écrire.\n"
         "\n" +
         quendra::VersionLine();
}

}  // namespace app
