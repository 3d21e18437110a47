// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station/station_command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/file_error.h"

namespace {

using ::testing::HasSubstr;
using tools::ParseStationCommandLine;
using tools::StationCommandLine;

StationCommandLine Parse(std::vector<std::string_view> words) {
  return ParseStationCommandLine(words);
}

std::string Refusal(std::vector<std::string_view> words) {
  try {
    Parse(words);
  } catch (const sys::InputError& error) {
    return error.what();
  }
  return "taken";
}

TEST(StationCommandLine, ListensOnTheLoopbackPort2560UnlessToldOtherwise) {
  const StationCommandLine plain = Parse({"--virtual"});
  EXPECT_EQ(plain.action, StationCommandLine::Action::kRun);
  EXPECT_EQ(plain.listen, (server::ListenAddress{"127.0.0.1", 2560}));
  EXPECT_EQ(plain.track.port.kind, track::PortChoice::Kind::kVirtual);
  EXPECT_FALSE(plain.track.ack.has_value());

  const StationCommandLine open =
      Parse({"--listen", "0.0.0.0:2561", "--virtual", "--ack", "ack", "--trace", "t.vcd"});
  EXPECT_EQ(open.listen, (server::ListenAddress{"0.0.0.0", 2561}));
  EXPECT_TRUE(open.track.ack.has_value());
  EXPECT_EQ(open.track.trace, std::filesystem::path("t.vcd"));
  EXPECT_EQ(Parse({"--listen=localhost:0"}).listen, (server::ListenAddress{"localhost", 0}));
}

TEST(StationCommandLine, HelpAndVersionAreAskedForBeforeAnythingElseIsRead) {
  EXPECT_EQ(Parse({"--help", "--nonsense"}).action, StationCommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"-h"}).action, StationCommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, StationCommandLine::Action::kVersion);
}

TEST(StationCommandLine, RefusesWhatItCannotTakeInFrench) {
  struct Case {
    std::vector<std::string_view> words;
    const char* said;
  };
  const Case cases[] = {
      {{"--virtual", "--bogus"}, "option inconnue « --bogus »"},
      {{"--virtual", "read"}, "mot inattendu « read »"},
      {{"--listen", "1.2.3.4:1", "--listen", "1.2.3.4:2"}, "--listen est donnée deux fois"},
      {{"--listen"}, "--listen attend HÔTE:PORT"},
      {{"--listen", "2560"}, "--listen « 2560 » : il faut HÔTE:PORT"},
      {{"--virtual", "--virtual"}, "deux fois"},
  };
  for (const Case& c : cases) EXPECT_THAT(Refusal(c.words), HasSubstr(c.said)) << c.said;
}

}  // namespace
