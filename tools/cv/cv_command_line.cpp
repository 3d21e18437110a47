// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_command_line.h"

#include <optional>

#include "dcc/cv_numbers.h"
#include "quendra_version.h"
#include "system/command_words.h"
#include "system/file_error.h"
#include "system/number_text.h"

namespace tools {
namespace {

using sys::Refuse;

std::string Quoted(std::string_view text) { return "« " + std::string(text) + " »"; }

int CvNumber(std::string_view text) {
  const auto cv = sys::WholeNumber(text);
  if (!cv || *cv < dcc::kLowestCv || *cv > dcc::kHighestCv)
    Refuse("CV " + Quoted(text) + " : les CV vont de 1 à 1024.");
  return *cv;
}

// CV=VALUE
CvStep Write(std::string_view text) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos)
    Refuse("write attend CV=VALEUR (write 29=34), pas " + Quoted(text) + ".");
  const int cv = CvNumber(text.substr(0, equals));
  const auto value = sys::WholeNumber(text.substr(equals + 1));
  if (!value || *value > 255) {
    Refuse("valeur " + Quoted(text.substr(equals + 1)) + " pour le CV " + std::to_string(cv) +
           " : un CV tient un nombre de 0 à 255.");
  }
  if (cv == dcc::kCvVersion || cv == dcc::kCvMaker) {
    Refuse("le CV " + std::to_string(cv) +
           (cv == dcc::kCvVersion ? " (version du décodeur)" : " (fabricant)") +
           " se lit seulement : un décodeur ne le laisse pas écrire.");
  }
  return {CvStep::Kind::kWrite, cv, static_cast<std::uint8_t>(*value)};
}

CvStep Address(std::optional<std::string_view> text) {
  const auto address = text ? sys::WholeNumber(*text) : std::nullopt;
  if (!address || *address < 1 || *address > dcc::kHighestLongAddress) {
    Refuse("address attend une adresse de 1 à 10239" +
           (text ? ", pas " + Quoted(*text) : std::string()) + ".");
  }
  CvStep step{CvStep::Kind::kAddress};
  step.address = *address;
  return step;
}

[[noreturn]] void UnknownCommand(std::string_view word) {
  Refuse("commande inconnue " + Quoted(word) +
         " : les commandes sont read, write, address et dump.");
}

bool StartsWithDigit(std::string_view word) {
  return !word.empty() && word[0] >= '0' && word[0] <= '9';
}

// The commands, read word by word once the options are set apart. The CVs
// of read and of write follow them until the next command.
class Commands {
 public:
  void Read(std::string_view word, sys::CommandWords& words) {
    if (word == "read" || word == "write") {
      Close();
      open_ = word == "read" ? CvStep::Kind::kRead : CvStep::Kind::kWrite;
      return;
    }
    if (word == "dump" || word == "address") {
      Close();
      steps_.push_back(word == "dump"
                           ? CvStep{CvStep::Kind::kDump}
                           : Address(words.Done() ? std::nullopt : std::optional(words.Take())));
      return;
    }
    if (!open_ || !StartsWithDigit(word)) UnknownCommand(word);
    steps_.push_back(*open_ == CvStep::Kind::kRead ? CvStep{CvStep::Kind::kRead, CvNumber(word)}
                                                   : Write(word));
    ++cvsOfOpen_;
  }

  std::vector<CvStep> Finish() {
    Close();
    if (steps_.empty()) Refuse("aucune commande : donnez read, write, address ou dump.");
    return steps_;
  }

 private:
  // A read or a write followed by another command, or by nothing, must have
  // had its CVs.
  void Close() {
    if (open_ && cvsOfOpen_ == 0) {
      Refuse(*open_ == CvStep::Kind::kRead ? "read attend au moins un CV (read 29)."
                                           : "write attend au moins un CV=VALEUR (write 29=34).");
    }
    open_.reset();
    cvsOfOpen_ = 0;
  }

  std::vector<CvStep> steps_;
  std::optional<CvStep::Kind> open_;
  int cvsOfOpen_ = 0;
};

// quendra-cv's own options, beside those of the track.
class CvOptions {
 public:
  explicit CvOptions(CvCommandLine& line) : line_(line) {}

  bool Take(sys::CommandWords& words) { return sys::TakeOption(*this, kOptions, words); }

 private:
  void TakeHelp(sys::CommandWords&) { line_.action = CvCommandLine::Action::kHelp; }
  void TakeVersion(sys::CommandWords&) { line_.action = CvCommandLine::Action::kVersion; }
  void TakeJson(sys::CommandWords&) { line_.json = true; }

  static const sys::OptionRow<CvOptions> kOptions[4];

  CvCommandLine& line_;
};

const sys::OptionRow<CvOptions> CvOptions::kOptions[] = {
    {"--help", false, &CvOptions::TakeHelp},
    {"-h", false, &CvOptions::TakeHelp},
    {"--version", false, &CvOptions::TakeVersion},
    {"--json", false, &CvOptions::TakeJson},
};

}  // namespace

CvCommandLine ParseCvCommandLine(std::span<const std::string_view> arguments) {
  CvCommandLine line;
  CvOptions options(line);
  track::TrackOptionReader track;
  Commands commands;
  sys::CommandWords words(arguments);
  while (!words.Done()) {
    const std::string_view word = words.Take();
    if (options.Take(words)) {
      if (line.action != CvCommandLine::Action::kRun) return line;
    } else if (!track.Read(words)) {
      if (word.starts_with("-")) Refuse("option inconnue " + Quoted(word) + ".");
      commands.Read(word, words);
    }
  }
  line.track = track.Finish();
  if (!line.track.ack) {
    Refuse(
        "l'option --ack est nécessaire : quendra-cv n'entend le décodeur que par le capteur de "
        "courant de la voie de programmation (" +
        track::AckLineChoices() + ").");
  }
  line.steps = commands.Finish();
  return line;
}

std::string CvUsageText() {
  return "Utilisation : quendra-cv [--port PORT [--power SORTIE] | --virtual\n"
         "                         [--virtual-address N] [--virtual-silent]\n"
         "                         | --virtual-serial [--virtual-latency MS]]\n"
         "                         --ack LIGNE [--ack-max MS]\n"
         "                         [--trace FICHIER] [--json] COMMANDE...\n"
         "\n"
         "Lit et écrit les CV du décodeur posé sur la voie de programmation, en mode\n"
         "service direct, et entend ses réponses par le capteur de courant.\n"
         "\n"
         "Commandes, exécutées dans l'ordre, la voie alimentée une seule fois :\n"
         "  read CV...        lit chaque CV (1 à 1024) bit à bit, puis le confirme\n"
         "  write CV=VALEUR...\n"
         "                    écrit chaque CV (valeur de 0 à 255), puis le confirme ;\n"
         "                    les CV 7 et 8 se lisent seulement\n"
         "  address N         donne au décodeur l'adresse N : de 1 à 127 en CV 1 (adresse\n"
         "                    courte), de 128 à 10239 en CV 17 et 18 (adresse longue), et\n"
         "                    la choisit par le bit 5 du CV 29 ; de 1 à 15, l'écrit\n"
         "                    aussi dans « loco1.txt » pour la fenêtre\n"
         "  dump              lit les CV 1 à 8, 17, 18, 19 et 29 et dit ce qu'ils\n"
         "                    signifient : adresse en usage, sens, crans, fabricant\n"
         "\n"
         "Options :\n"
         "  --ack LIGNE       la ligne d'état du capteur de courant : ack (broche 10),\n"
         "                    busy (11), paper (12), select (13) ou error (15), ou sur\n"
         "                    une ligne série cts, dsr, dcd ou ri ; « ! »\n"
         "                    devant quand le capteur tire la broche à 0 (obligatoire)\n"
         "  --ack-max MS      la plus longue réponse acceptée, en ms (8 par défaut, 30\n"
         "                    au plus), pour les décodeurs qui répondent longtemps\n"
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
         "  --json            écrit les résultats en lignes JSON\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version et la licence\n"
         "\n"
         "Code de sortie : 0 si tout a été lu ou confirmé, 1 si un décodeur n'a pas\n"
         "répondu ou n'a pas confirmé, 2 pour une ligne de commande refusée, 3 si la voie\n"
         "n'a pas pu être pilotée (port, trace, fichier, sortie, machine trop occupée).\n"
         "\n" +
         quendra::VersionLine();
}

}  // namespace tools
