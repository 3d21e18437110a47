// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station/station_command_line.h"

#include "quendra_version.h"
#include "system/command_words.h"
#include "system/file_error.h"

namespace tools {
namespace {

// quendra-station's own options, beside those of the track.
class StationOptions {
 public:
  explicit StationOptions(StationCommandLine& line) : line_(line) {}

  bool Take(sys::CommandWords& words) { return sys::TakeOption(*this, kOptions, words); }

 private:
  void TakeHelp(sys::CommandWords&) { line_.action = StationCommandLine::Action::kHelp; }
  void TakeVersion(sys::CommandWords&) { line_.action = StationCommandLine::Action::kVersion; }
  void TakeListen(sys::CommandWords& words) {
    sys::Once(listenGiven_, "--listen");
    listenGiven_ = true;
    const auto value = words.Value("--listen");
    if (!value) sys::Refuse("l'option --listen attend HÔTE:PORT (par exemple 127.0.0.1:2560).");
    line_.listen = server::ParseListenAddress(*value);
  }

  static const sys::OptionRow<StationOptions> kOptions[4];

  StationCommandLine& line_;
  bool listenGiven_ = false;
};

const sys::OptionRow<StationOptions> StationOptions::kOptions[] = {
    {"--help", false, &StationOptions::TakeHelp},
    {"-h", false, &StationOptions::TakeHelp},
    {"--version", false, &StationOptions::TakeVersion},
    {"--listen", true, &StationOptions::TakeListen},
};

}  // namespace

StationCommandLine ParseStationCommandLine(std::span<const std::string_view> arguments) {
  StationCommandLine line;
  StationOptions options(line);
  track::TrackOptionReader track;
  sys::CommandWords words(arguments);
  while (!words.Done()) {
    const std::string_view word = words.Take();
    if (options.Take(words)) {
      if (line.action != StationCommandLine::Action::kRun) return line;
    } else if (!track.Read(words)) {
      sys::Refuse((word.starts_with("-") ? "option inconnue « " : "mot inattendu « ") +
                  std::string(word) + " » : quendra-station ne prend que des options.");
    }
  }
  line.track = track.Finish();
  return line;
}

std::string StationUsageText() {
  return "Utilisation : quendra-station [--port PORT [--power SORTIE] | --virtual\n"
         "                              [--virtual-address N] [--virtual-silent]\n"
         "                              | --virtual-serial [--virtual-latency MS]]\n"
         "                              [--ack LIGNE [--ack-max MS]]\n"
         "                              [--listen HÔTE:PORT] [--trace FICHIER]\n"
         "\n"
         "Fait de la voie une centrale que JMRI (connexion « DCC++ Ethernet »), Engine\n"
         "Driver (mode DCC-EX natif) et les autres manettes du protocole texte DCC-EX\n"
         "pilotent et programment par le réseau. Tourne jusqu'à SIGTERM ou Ctrl+C, et\n"
         "coupe la voie en s'arrêtant.\n"
         "\n"
         "Options :\n"
         "  --listen HÔTE:PORT\n"
         "                    l'adresse d'écoute (127.0.0.1:2560 par défaut : cette\n"
         "                    machine seule) ; 0.0.0.0:2560 l'ouvre au réseau local,\n"
         "                    où chacun peut alors piloter la voie, sans mot de passe\n"
         "  --ack LIGNE       la ligne d'état du capteur de courant de la voie de\n"
         "                    programmation : ack (broche 10), busy (11), paper (12),\n"
         "                    select (13) ou error (15), ou sur une ligne série cts,\n"
         "                    dsr, dcd ou ri ; « ! » devant quand le capteur tire la\n"
         "                    broche à 0 ; sans elle, pas de lecture de CV\n"
         "  --ack-max MS      la plus longue réponse acceptée, en ms (8 par défaut, 30\n"
         "                    au plus)\n"
         "  --port PORT       /dev/parportN (ppdev), ou « io » pour l'accès direct à\n"
         "                    l'adresse 888 ; sans option, le port de l'adresse 888 ;\n"
         "                    « serial:/dev/ttyUSB0 » pour une ligne série\n"
         "  --power SORTIE    sur une ligne série, la sortie qui alimente la voie : rts\n"
         "                    (par défaut) ou dtr, « ! » devant si active à 0, ou none\n"
         "  --virtual-serial  le décodeur virtuel derrière un adaptateur série virtuel\n"
         "  --virtual-latency MS\n"
         "                    ses nouvelles de CTS toutes les MS ms, de 0 à 16\n"
         "  --virtual         aucun matériel : un décodeur virtuel sur la voie\n"
         "  --virtual-address N\n"
         "                    son CV 1 au départ, de 1 à 127 (3 sans cette option)\n"
         "  --virtual-silent  le décodeur virtuel ne répond jamais\n"
         "  --trace FICHIER   enregistre le signal et la ligne d'acquittement (VCD)\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version et la licence\n"
         "\n"
         "Code de sortie : 0 après SIGTERM ou Ctrl+C, 2 pour une ligne de commande\n"
         "refusée, 3 si la voie ou l'écoute n'a pas pu être mise en place ou a\n"
         "échoué.\n"
         "\n" +
         quendra::VersionLine();
}

}  // namespace tools
