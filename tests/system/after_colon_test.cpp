// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/after_colon.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AfterColonCase {
  const char* name;
  const char* sentence;
  const char* written;
};

class AfterColonTable : public ::testing::TestWithParam<AfterColonCase> {};

TEST_P(AfterColonTable, GoesOnInLowerCaseButKeepsNames) {
  EXPECT_EQ(sys::AfterColon(GetParam().sentence), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, AfterColonTable,
    ::testing::Values(AfterColonCase{"Word", "Impossible d'ouvrir /dev/parport0 : accès refusé.",
                                     "impossible d'ouvrir /dev/parport0 : accès refusé."},
                      AfterColonCase{"Elided", "L'adresse 16 ne peut pas",
                                     "l'adresse 16 ne peut pas"},
                      AfterColonCase{"AccentedCapital", "État inconnu", "état inconnu"},
                      AfterColonCase{"AccentedCapitalAlone", "À la fin", "à la fin"},
                      AfterColonCase{"OneLetter", "A", "a"},
                      AfterColonCase{"AlreadyLower", "le signal tourne", "le signal tourne"},
                      AfterColonCase{"Acronym", "CV 2 écrit", "CV 2 écrit"},
                      AfterColonCase{"AcronymWithAccent", "CÉ", "CÉ"},
                      AfterColonCase{"Digit", "X11 absent", "X11 absent"},
                      AfterColonCase{"Quote", "« loco1.txt » vide", "« loco1.txt » vide"},
                      AfterColonCase{"Empty", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
