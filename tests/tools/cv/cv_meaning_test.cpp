// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/cv/cv_meaning.h"

#include <gtest/gtest.h>

namespace {

struct ConfigCase {
  int cv29;
  const char* meaning;
};

void PrintTo(const ConfigCase& test, std::ostream* out) { *out << "CV 29 = " << test.cv29; }

class Cv29 : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(Cv29, SaysEachOfItsBits) {
  tools::DecoderCvs cvs;
  cvs.Set(29, static_cast<std::uint8_t>(GetParam().cv29));
  EXPECT_EQ(cvs.Meaning(29), GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Cv29,
    ::testing::Values(
        ConfigCase{6,
                   "configuration : sens normal, 28 ou 128 crans, marche analogique permise, "
                   "courbe des CV 2, 5 et 6, adresse courte"},
        ConfigCase{0,
                   "configuration : sens normal, 14 crans, pas de marche analogique, courbe "
                   "des CV 2, 5 et 6, adresse courte"},
        ConfigCase{57,
                   "configuration : sens inversé, 14 crans, pas de marche analogique, RailCom, "
                   "table de vitesse des CV 67 à 94, adresse longue"}));

TEST(DecoderCvs, TheAddressInUseFollowsCv29) {
  tools::DecoderCvs cvs;
  cvs.Set(1, 3);
  cvs.Set(17, 196);
  cvs.Set(18, 210);
  EXPECT_FALSE(cvs.AddressInUse()) << "not without CV 29";
  cvs.Set(29, 6);
  EXPECT_EQ(cvs.AddressInUse(), 3);
  EXPECT_EQ(cvs.Meaning(1), "adresse courte, en usage");
  EXPECT_EQ(cvs.Meaning(18), "adresse longue, partie basse : adresse longue 1234, pas en usage");
  cvs.Set(29, 38);
  EXPECT_EQ(cvs.AddressInUse(), 1234);
  EXPECT_EQ(cvs.Meaning(1), "adresse courte, pas en usage");
  EXPECT_EQ(cvs.Summary().front().text, "1234 (longue, CV 17 et 18)");
}

TEST(DecoderCvs, ACv17ThatIsNoLongAddressIsSaid) {
  tools::DecoderCvs cvs;
  cvs.Set(17, 100);
  cvs.Set(18, 5);
  cvs.Set(29, 38);
  EXPECT_EQ(cvs.Meaning(17), "adresse longue, partie haute (hors de 192 à 231)");
  EXPECT_FALSE(cvs.AddressInUse());
}

TEST(DecoderCvs, TheMakerIsNamedOnlyWhenItsNumberIsKnown) {
  tools::DecoderCvs cvs;
  cvs.Set(8, 151);
  EXPECT_EQ(cvs.Meaning(8), "fabricant : ESU (151)");
  cvs.Set(8, 200);
  EXPECT_EQ(cvs.Meaning(8), "fabricant : n° 200");
  EXPECT_EQ(tools::MakerName(13), "décodeur libre ou fait maison (DIY / domaine public)");
}

TEST(DecoderCvs, AConsistAddressAndItsDirection) {
  tools::DecoderCvs cvs;
  cvs.Set(19, 0);
  EXPECT_EQ(cvs.Meaning(19), "composition (unité multiple) : aucune");
  cvs.Set(19, 0x80 | 12);
  EXPECT_EQ(cvs.Meaning(19), "composition à l'adresse 12, sens inversé");
}

}  // namespace
