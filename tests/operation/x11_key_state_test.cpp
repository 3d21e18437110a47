// SPDX-License-Identifier: GPL-3.0-or-later
#include "operation/x11_key_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/xvfb_server.h"

// After gtest: Xlib defines None, a name gtest uses.
#include <X11/Xlib.h>

namespace operation_testing {

using testing_support::XvfbServer;
namespace {

using namespace operation;
using namespace std::chrono_literals;

constexpr auto kEventsArriveWithin = 5s;
constexpr int kWatchedKeys[] = {kKeyLeftButton, kKeyRightButton, kKeyO, kKeyF1,
                                kKeyF2,         kKeyA,           kKeyR, kKeyEscape};

// Sets or clears an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each test has an X server of its own; xdotool presses keys and buttons on
// it through XTEST, which reaches clients as any keyboard or mouse would.
class X11KeyState : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = XvfbServer::Missing();
    if (!missing.empty()) {
      GTEST_SKIP() << missing << " not found: install the xvfb and xdotool packages to run the "
                   << "tests of the key state on X11.";
    }
    server.emplace();
  }

  std::unique_ptr<KeyState> Open() { return OpenKeyState(server->display()); }
  void Xdotool(const std::vector<std::string>& arguments) { server->Xdotool(arguments); }

  // Asks for the key until it answers `answer`; the server's events take a
  // moment to come in. False when they never do.
  static bool Becomes(KeyState& keys, int key, bool answer) {
    const auto deadline = std::chrono::steady_clock::now() + kEventsArriveWithin;
    while (std::chrono::steady_clock::now() < deadline) {
      if (keys.Query(key) == answer) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

  std::optional<XvfbServer> server;
};

struct WatchedKeyCase {
  int key;
  const char* press;  // the xdotool command and its argument
  const char* release;
  const char* name;
};

void PrintTo(const WatchedKeyCase& test, std::ostream* out) { *out << test.name; }

class EachWatchedKey : public X11KeyState, public ::testing::WithParamInterface<WatchedKeyCase> {};

TEST_P(EachWatchedKey, IsDownWhileHeldAndAloneSo) {
  const WatchedKeyCase test = GetParam();
  auto keys = Open();
  const auto command = [](const char* both) {
    const std::string text(both);
    const auto blank = text.find(' ');
    return std::vector<std::string>{text.substr(0, blank), text.substr(blank + 1)};
  };
  Xdotool(command(test.press));
  ASSERT_TRUE(Becomes(*keys, test.key, true));
  for (const int other : kWatchedKeys) {
    if (other != test.key) {
      EXPECT_FALSE(keys->Query(other)) << "key " << other;
    }
  }
  EXPECT_TRUE(keys->Query(test.key));
  Xdotool(command(test.release));
  EXPECT_TRUE(Becomes(*keys, test.key, false));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EachWatchedKey,
    ::testing::Values(WatchedKeyCase{kKeyLeftButton, "mousedown 1", "mouseup 1", "LeftButton"},
                      WatchedKeyCase{kKeyRightButton, "mousedown 3", "mouseup 3", "RightButton"},
                      WatchedKeyCase{kKeyO, "keydown o", "keyup o", "O"},
                      WatchedKeyCase{kKeyF1, "keydown F1", "keyup F1", "F1"},
                      WatchedKeyCase{kKeyF2, "keydown F2", "keyup F2", "F2"},
                      WatchedKeyCase{kKeyA, "keydown a", "keyup a", "A"},
                      WatchedKeyCase{kKeyR, "keydown r", "keyup r", "R"},
                      WatchedKeyCase{kKeyEscape, "keydown Escape", "keyup Escape", "Escape"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(X11KeyState, TapBetweenTwoQueriesIsAnsweredOnceForItsOwnKey) {
  auto keys = Open();
  EXPECT_FALSE(keys->Query(kKeyO));
  EXPECT_FALSE(keys->Query(kKeyF1));
  Xdotool({"key", "o", "F1"});
  Xdotool({"click", "3"});
  // Events come in order: once A is seen down, the taps before it are in.
  Xdotool({"keydown", "a"});
  ASSERT_TRUE(Becomes(*keys, kKeyA, true));
  EXPECT_TRUE(keys->Query(kKeyO));
  EXPECT_FALSE(keys->Query(kKeyO));
  EXPECT_TRUE(keys->Query(kKeyF1));
  EXPECT_FALSE(keys->Query(kKeyF1));
  EXPECT_TRUE(keys->Query(kKeyRightButton));
  EXPECT_FALSE(keys->Query(kKeyRightButton));
  EXPECT_FALSE(keys->Query(kKeyEscape));
  Xdotool({"keyup", "a"});
}

TEST_F(X11KeyState, WhatIsHeldWhenTheRunStartsIsDownAtOnce) {
  Xdotool({"keydown", "Escape"});
  Xdotool({"mousedown", "1"});
  auto keys = Open();
  EXPECT_TRUE(keys->Query(kKeyEscape));
  EXPECT_TRUE(keys->Query(kKeyLeftButton));
  EXPECT_FALSE(keys->Query(kKeyRightButton));
  EXPECT_FALSE(keys->Query(kKeyA));
  Xdotool({"keyup", "Escape"});
  Xdotool({"mouseup", "1"});
}

TEST_F(X11KeyState, LeftHandedMouseSwapsTheButtons) {
  server->SwapLeftAndRightButtons();
  Xdotool({"mousedown", "1"});
  auto keys = Open();
  EXPECT_TRUE(keys->Query(kKeyRightButton));
  EXPECT_FALSE(keys->Query(kKeyLeftButton));
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(Becomes(*keys, kKeyRightButton, false));
  Xdotool({"mousedown", "3"});
  EXPECT_TRUE(Becomes(*keys, kKeyLeftButton, true));
  Xdotool({"mouseup", "3"});
}

// A query that waited on the server would wait for good while the server
// is stopped; the loop's queries must come back all the same.
TEST_F(X11KeyState, QueriesDoNotWaitOnTheServer) {
  auto keys = Open();
  server->Freeze();
  auto polls = std::async(std::launch::async, [&keys] {
    int pressed = 0;
    for (int pass = 0; pass < 1000; ++pass) {
      for (const int key : kWatchedKeys) pressed += keys->Query(key) ? 1 : 0;
    }
    return pressed;
  });
  const bool returned = polls.wait_for(10s) == std::future_status::ready;
  server->Thaw();
  EXPECT_TRUE(returned) << "a query waited on the stopped server";
  EXPECT_EQ(polls.get(), 0);
}

// Asks for a key until the query throws; the message, or nothing when it
// never throws within the time events take to come in.
std::optional<std::string> LossReported(KeyState& keys) {
  const auto deadline = std::chrono::steady_clock::now() + kEventsArriveWithin;
  while (std::chrono::steady_clock::now() < deadline) {
    try {
      keys.Query(kKeyEscape);
    } catch (const KeyStateError& error) {
      return error.what();
    }
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// Xlib's own answer to a broken connection is exit(): had it been taken,
// this test program would have ended here.
TEST_F(X11KeyState, ServerKilledMakesEveryQueryThrowInsteadOfEndingTheProgram) {
  auto keys = Open();
  EXPECT_FALSE(keys->Query(kKeyEscape));
  server->Kill();
  const auto message = LossReported(*keys);
  ASSERT_TRUE(message) << "the queries never reported the lost server";
  EXPECT_NE(message->find("« " + server->display() + " » est perdue"), std::string::npos)
      << *message;
  EXPECT_THROW(keys->Query(kKeyLeftButton), KeyStateError) << "a later query says it again";
  keys.reset();  // closing the broken connection meets the break once more
}

// A test's stand-in for the handler a program sets for its other
// connections (Qt sets one for the window's): it notes the call and
// returns, as Xlib then calls the connection's exit handler, set alike.
Display* brokenSeenByTheOtherHandler = nullptr;
int NoteBrokenConnection(Display* display) {
  brokenSeenByTheOtherHandler = display;
  return 0;
}
void StayAlive(Display*, void*) {}

TEST_F(X11KeyState, AnotherConnectionsBreakStillGoesToTheHandlerSetBefore) {
  XvfbServer otherServer;
  Display* other = XOpenDisplay(otherServer.display().c_str());
  ASSERT_NE(other, nullptr);
  XSetIOErrorExitHandler(other, StayAlive, nullptr);
  const XIOErrorHandler programs = XSetIOErrorHandler(NoteBrokenConnection);
  auto keys = Open();
  otherServer.Kill();
  XSync(other, False);
  XSetIOErrorHandler(programs);
  EXPECT_EQ(brokenSeenByTheOtherHandler, other);
  EXPECT_FALSE(keys->Query(kKeyEscape)) << "the key state's own server is still there";
  XCloseDisplay(other);
}

struct RefusalCase {
  const char* name;
  const char* display;         // DISPLAY, or nullptr for none
  const char* waylandDisplay;  // WAYLAND_DISPLAY, or nullptr for none
  const char* saying;          // a part of the message
};

void PrintTo(const RefusalCase& test, std::ostream* out) { *out << test.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysInFrenchWhyTheKeysCannotBeRead) {
  const RefusalCase test = GetParam();
  ScopedVariable display("DISPLAY", test.display);
  ScopedVariable wayland("WAYLAND_DISPLAY", test.waylandDisplay);
  EXPECT_THAT([] { OpenKeyState(); },
              testing::ThrowsMessage<KeyStateError>(testing::HasSubstr(test.saying)));
}

// No server listens on a display number this high: neither a socket under
// /tmp/.X11-unix nor TCP, which the tests' servers never open.
INSTANTIATE_TEST_SUITE_P(
    Displays, Refusal,
    ::testing::Values(RefusalCase{"NoDisplay", nullptr, nullptr, "aucun affichage X"},
                      RefusalCase{"EmptyDisplay", "", nullptr, "aucun affichage X"},
                      RefusalCase{"WaylandWithoutX", nullptr, "wayland-0", "session Wayland"},
                      RefusalCase{"NoServer", ":5987", nullptr, "« :5987 »"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace operation_testing
