// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLineEdit>
#include <filesystem>

#include "tests/window/window_fixture.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;

// loco1.txt with cells 5 to 8 as given and 0 before them.
std::string AddressFile(const char* low) {
  std::string text = "0\r\n0\r\n0\r\n0\r\n";
  for (const char* cell = low; *cell != '\0'; ++cell) text += std::string(1, *cell) + "\r\n";
  return text;
}

class AddressEntry : public WindowFixture {
 protected:
  void Type(const char* box, const char* text) {
    static_cast<QLineEdit&>(Control(box)).setText(QString::fromUtf8(text));
  }
  void ExpectEntryOpen() {
    for (const char* control : {"Command8", "Text5", "Command9"}) {
      EXPECT_TRUE(Shown(control)) << control;
    }
  }
};

struct Accepted {
  const char* typed;
  const char* label;
  const char* cells;  // 5 to 8
};

void PrintTo(const Accepted& test, std::ostream* out) { *out << '"' << test.typed << '"'; }

class AcceptedEntry : public AddressEntry, public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedEntry, IsStoredShownAndReadBack) {
  Open();
  Type("Text5", GetParam().typed);
  Click("Command9");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile(GetParam().cells));
  EXPECT_EQ(Caption("Label22"), GetParam().label);
  for (const char* control : {"Command8", "Text5", "Command9"}) {
    EXPECT_FALSE(Shown(control)) << control;
  }

  // Read back by a fresh window, as at the next run.
  frm.reset();
  Open();
  Click("Command8");
  EXPECT_EQ(Caption("Text5"), GetParam().label);
  Click("Command1");
  EXPECT_EQ(Caption("Text1"), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, AcceptedEntry,
    ::testing::Values(Accepted{"0", "0", "0000"}, Accepted{"5", "5", "0101"},
                      Accepted{"15", "15", "1111"}, Accepted{"007", "7", "0111"},
                      Accepted{" 5 ", "5", "0101"}, Accepted{"7.5", "8", "1000"},
                      Accepted{"6.5", "6", "0110"}, Accepted{"+9", "9", "1001"}));

class RefusedEntry : public AddressEntry, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedEntry, ChangesNeitherTheFileNorTheWindow) {
  folder.Write("loco1.txt", AddressFile("0011"));
  Open();
  Control("Label22").setProperty("text", "3");
  Type("Text5", GetParam());
  Click("Command9");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("de 0 à 15"), std::string::npos) << messages[0];
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile("0011"));
  EXPECT_EQ(Caption("Label22"), "3");
  EXPECT_EQ(Caption("Text5"), QString::fromUtf8(GetParam()));
  ExpectEntryOpen();
}

INSTANTIATE_TEST_SUITE_P(Entries, RefusedEntry,
                         ::testing::Values("16", "20", "-1", "-8", "15.5", "", "  ", "abc", "5a",
                                           "40000", "-40000"));

TEST_F(AddressEntry, RefusalSaysWhatWasTyped) {
  Open();
  Type("Text5", "abc");
  Click("Command9");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("« abc » n'est pas un nombre"), std::string::npos) << messages[0];
  EXPECT_FALSE(fs::exists(folder / "loco1.txt"));
}

TEST_F(AddressEntry, AReadOnlyFileIsRefusedBeforeTheLabelShowsTheAddress) {
  folder.Write("loco1.txt", AddressFile("0011"));
  fs::permissions(folder / "loco1.txt", fs::perms::owner_read);
  Open();
  Type("Text5", "5");
  Click("Command9");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("loco1.txt"), std::string::npos) << messages[0];
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile("0011"));
  EXPECT_EQ(Caption("Label22"), "");
  ExpectEntryOpen();
}

TEST_F(AddressEntry, LoadingTheAddressMakesAReadOnlyFileWritableAgain) {
  folder.Write("loco1.txt", AddressFile("0110"));
  fs::permissions(folder / "loco1.txt", fs::perms::owner_read);
  Open();
  Click("Command8");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Caption("Text5"), "6");
  EXPECT_NE(fs::status(folder / "loco1.txt").permissions() & fs::perms::owner_write,
            fs::perms::none);
  Type("Text5", "9");
  Click("Command9");
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile("1001"));
  EXPECT_EQ(Caption("Label22"), "9");
}

TEST_F(AddressEntry, ValidatingNeedsNoLoadingFirst) {
  Open();
  Type("Text5", "12");
  Click("Command9");
  EXPECT_EQ(folder.Read("loco1.txt"), AddressFile("1100"));
  EXPECT_TRUE(messages.empty());
}

TEST_F(AddressEntry, FilesWithCellsThatAreNotDigitsAreStillReadAsTheirSum) {
  folder.Write("loco1.txt", "1\r\n1\r\n0\r\n0\r\n2\r\n4\r\n8\r\n16\r\n");
  Open();
  Click("Command8");
  EXPECT_EQ(Caption("Text5"), "64");
}

TEST_F(AddressEntry, AMissingFileIsToldAndLeavesTheBoxAlone) {
  Open();
  Type("Text5", "4");
  Click("Command8");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("loco1.txt"), std::string::npos) << messages[0];
  EXPECT_EQ(Caption("Text5"), "4");
  Click("Command1");
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_TRUE(Shown("Command1"));
  EXPECT_FALSE(Shown("Text1"));
}

TEST_F(AddressEntry, ProgrammingEntryOpensItsControlsInPlaceOfItsButton) {
  folder.Write("loco1.txt", AddressFile("1010"));
  Open();
  Click("Command1");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Caption("Text1"), "10");
  EXPECT_TRUE(Shown("Text1"));
  EXPECT_TRUE(Shown("Command2"));
  EXPECT_TRUE(Shown("Label14"));
  EXPECT_FALSE(Shown("Command1"));
}

TEST_F(AddressEntry, TheDecoderIsReadOnceTheStoredAddressIsInText1) {
  folder.Write("loco1.txt", AddressFile("0011"));
  std::vector<std::string> text1WhenRead;
  window::Operations operations = ProgramOperations();
  operations.decoderAddress = [&](services::WindowServices& services) {
    text1WhenRead.push_back(services.NewAddressText());
  };
  Open(operations);
  Click("Command1");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(text1WhenRead, std::vector<std::string>{"3"});
}

TEST_F(AddressEntry, AStoredAddressThatCannotBeReadLeavesTheDecoderAlone) {
  std::filesystem::remove(folder / "loco1.txt");
  bool read = false;
  window::Operations operations = ProgramOperations();
  operations.decoderAddress = [&](services::WindowServices&) { read = true; };
  Open(operations);
  Click("Command1");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(read);
}

}  // namespace
}  // namespace window_test
