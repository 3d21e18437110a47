// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <optional>

#include "quendra_version.h"
#include "store/command_words.h"
#include "store/system/file_error.h"
#include "store/track_options.h"

namespace app {
namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kTiming = "--timing";

CommandLine Refuse(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kRefuse;
  line.error = std::move(error);
  return line;
}

std::optional<Options::Timing> TimingFor(std::string_view value) {
  if (value == "clock") return Options::Timing::kClock;
  if (value == "count") return Options::Timing::kCount;
  return std::nullopt;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool timingNamed = false;
  store::TrackOptionReader track;
  store::CommandWords words(arguments);
  try {
    while (!words.Done()) {
      const std::string_view argument = words.Take();
      if (argument == kHelp || argument == "-h") {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      if (argument == kVersionOption) {
        line.action = CommandLine::Action::kVersion;
        return line;
      }
      if (track.Read(words, argument)) continue;
      if (words.Names(kTiming)) {
        if (timingNamed) return Refuse("l'option --timing est donnée deux fois.");
        const auto value = words.Value(kTiming);
        const auto timing = value ? TimingFor(*value) : std::nullopt;
        if (!timing) {
          return Refuse(
              "l'option --timing attend « clock » (horloge) ou « count » (comptage q1 de "
              "freq.txt)" +
              (value ? ", pas « " + std::string(*value) + " »." : std::string(".")));
        }
        timingNamed = true;
        line.options.timing = *timing;
      } else if (argument.starts_with("-")) {
        return Refuse("option inconnue « " + std::string(argument) + " ».");
      } else {
        return Refuse("argument inattendu « " + std::string(argument) + " ».");
      }
    }
    const store::TrackOptions chosen = track.Finish();
    line.options.port = chosen.port;
    line.options.trace = chosen.trace;
    line.options.ack = chosen.ack;
  } catch (const store::InputError& error) {
    return Refuse(error.what());
  }
  return line;
}

std::string UsageText() {
  return "Usage : quendra [--virtual [--virtual-address N] [--virtual-silent] | --port PORT]\n"
         "               [--trace FICHIER] [--ack LIGNE] [--timing clock|count]\n"
         "\n"
         "Centrale DCC pour une locomotive : le signal de la voie sort sur les lignes D0\n"
         "(signal) et D1 (courant de la voie) du port parallèle.\n"
         "\n"
         "Options :\n"
         "  --virtual         aucun matériel : un port virtuel reçoit les écritures, et un\n"
         "                    décodeur virtuel les lit ; la barre d'état montre à la fin de\n"
         "                    chaque opération ce que fait sa locomotive\n"
         "  --virtual-address N\n"
         "                    l'adresse (CV 1) du décodeur virtuel au départ, de 1 à 127\n"
         "                    (3 sans cette option)\n"
         "  --virtual-silent  le décodeur virtuel ne répond pas sur la ligne d'acquittement\n"
         "  --port PORT       le port à piloter : /dev/parportN (ppdev), ou « io » pour\n"
         "                    l'accès direct à l'adresse 888 (droits root nécessaires)\n"
         "                    sans cette option : le port parallèle de l'adresse 888 par ppdev\n"
         "  --trace FICHIER   enregistre chaque écriture sur le port, avec son heure, dans\n"
         "                    FICHIER (Value Change Dump, lisible par PulseView ou GTKWave)\n"
         "  --timing clock    chaque demi-bit minuté sur l'horloge monotone (par défaut) :\n"
         "                    57,5 µs pour un bit 1, trois fois plus pour un bit 0\n"
         "  --timing count    chaque demi-bit compté en tours de boucle : q1 de freq.txt\n"
         "                    pour un bit 1, trois fois q1 pour un bit 0\n"
         "  --ack LIGNE       la ligne d'état du port où le capteur de courant de la voie de\n"
         "                    programmation signale la réponse du décodeur : ack (broche 10),\n"
         "                    busy (11), paper (12), select (13) ou error (15) ; « ! » devant\n"
         "                    le nom quand le capteur tire la broche à 0 (--ack '!busy').\n"
         "                    La programmation vérifie alors l'adresse écrite, et l'entrée en\n"
         "                    mode service lit l'adresse que le décodeur détient.\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version et la licence\n"
         "\n"
         "Les fichiers loco1.txt (adresse de la loco) et freq.txt (comptage q1) sont lus\n"
         "et écrits dans le dossier courant ; freq.txt ne sert qu'avec --timing count,\n"
         "à l'étalonnage et au test de fréquence.\n"
         "\n" +
         quendra::VersionLine();
}

}  // namespace app
