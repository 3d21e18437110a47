// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/control_table.h"

namespace window {
namespace {

using enum ControlKind;
using enum Alignment;

constexpr ControlFont kWindowFont{};
constexpr ControlFont kBold825{8.25, true};
constexpr ControlFont kBold975{9.75, true};
constexpr ControlFont kBold12{12, true};
constexpr ControlFont kBold18{18, true};
constexpr bool kShown = true;
constexpr bool kHidden = false;

constexpr ControlRow kControls[] = {
    {"Label16", kLabel, "COMMANDE D'UN DECODEUR DCC", kBold18, kShown, 1680, 120, 6495, 495,
     kCentre, Background::kCyan},
    {"LevelMeter1", kLevelMeter, "", kWindowFont, kShown, 960, 840, 375, 1335},
    {"Label15", kLabel, "vitesse", kBold975, kShown, 120, 1320, 735, 375},
    {"Label17", kLabel, "", kBold975, kShown, 240, 2160, 615, 375, kCentre},
    {"Label18", kLabel, "Fonction F0", kBold975, kShown, 2280, 1200, 1215, 255},
    {"Label19", kLabel, "Fonction F1", kBold975, kShown, 2280, 1560, 1215, 255},
    {"Label20", kLabel, "Fonction F2", kBold975, kShown, 2280, 1920, 1215, 255},
    {"Label23", kLabel, "OFF", kBold975, kShown, 3720, 1200, 495, 255, kCentre},
    {"Label24", kLabel, "OFF", kBold975, kShown, 3720, 1560, 495, 255},
    {"Label25", kLabel, "OFF", kBold975, kShown, 3720, 1920, 495, 255},
    {"Label21", kLabel, "adresse de la loco", kBold975, kShown, 1320, 2640, 2175, 255, kCentre},
    {"Label22", kLabel, "", kBold975, kShown, 3720, 2640, 495, 255, kCentre},
    {"Label1", kLabel, "commandes clavier", kBold975, kShown, 120, 3360, 2775, 255},
    {"Label2", kLabel, "MAV: touche A", kBold975, kShown, 120, 3600, 2775, 255},
    {"Label3", kLabel, "MAR : touche R", kBold975, kShown, 120, 3840, 2775, 255},
    {"Label4", kLabel, "accélération: click gauche", kBold975, kShown, 120, 4080, 2775, 255},
    {"Label5", kLabel, "décélération: click droit", kBold975, kShown, 120, 4320, 2775, 255},
    {"Label6", kLabel, "F0 on/off: touche O", kBold975, kShown, 120, 4560, 2775, 255},
    {"Label7", kLabel, "F1 on/off: touche F1", kBold975, kShown, 120, 4800, 2775, 255},
    {"Label8", kLabel, "F2 on/off: touche F2", kBold975, kShown, 120, 5040, 2775, 255},
    {"Label9", kLabel, "Arrêt: touche Echap", kBold975, kShown, 120, 5280, 2775, 255},
    {"Command16", kButton, "Mode Exploitation", kBold12, kShown, 3360, 3360, 2535, 1815},
    {"Command8", kButton, "Entrée de l'adresse loco", kBold975, kShown, 6240, 3240, 1575, 735},
    {"Text5", kTextBox, "", kBold975, kShown, 6600, 4200, 855, 495},
    {"Command9", kButton, "Valider", kBold975, kShown, 6240, 4800, 1575, 495},
    {"Command1", kButton, "Entrée en Mode Service Programmation de l'adresse loco", kBold975,
     kShown, 7440, 720, 2295, 1095},
    {"Label14", kLabel,
     "entrez ci-dessous la nouvelle adresse de la loco puis cliquez sur Programmation", kBold825,
     kHidden, 7680, 2520, 2655, 615},
    {"Text1", kTextBox, "", kBold975, kHidden, 8760, 3360, 615, 375},
    {"Command2", kButton, "Programmation", kBold825, kHidden, 8040, 4560, 2295, 735},
    {"Command3", kButton, "Test du codeur (débranchez le décodeur)", kBold975, kShown, 10320, 480,
     1455, 1215},
    {"Command6", kButton, "out 888,1", kWindowFont, kHidden, 10560, 1920, 1095, 495},
    {"Command7", kButton, "out 888,0", kWindowFont, kHidden, 10560, 2640, 975, 495},
    {"Command4", kButton, "test fréquence", kWindowFont, kHidden, 10560, 3480, 1095, 495},
    {"Command5", kButton, "recherche fréquence", kBold825, kHidden, 10560, 4440, 1095, 495},
};

constexpr const char* kTabOrder[] = {
    "Command4", "Command6", "Command7", "Command16", "Command1", "Text1",
    "Command2", "Command3", "Command5", "Command8",  "Text5",    "Command9",
};

}  // namespace

std::span<const ControlRow> ControlTable() { return kControls; }

std::span<const char* const> TabOrder() { return kTabOrder; }

}  // namespace window
