// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/listen_address.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/client_queues.h"
#include "server/listener.h"
#include "server/server.h"
#include "system/file_error.h"

namespace {

using server::ListenAddress;
using server::ParseListenAddress;
using ::testing::HasSubstr;

TEST(ListenAddress, ByDefaultTheLoopbackOnPort2560) {
  EXPECT_EQ(ListenAddress{}, (ListenAddress{"127.0.0.1", 2560}));
}

TEST(ListenAddress, ReadsHostAndPort) {
  struct Case {
    const char* text;
    ListenAddress address;
  };
  const Case cases[] = {
      {"127.0.0.1:2560", {"127.0.0.1", 2560}},
      {"0.0.0.0:2561", {"0.0.0.0", 2561}},
      {"localhost:0", {"localhost", 0}},
      {"[::1]:65535", {"::1", 65535}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseListenAddress(c.text), c.address) << c.text;
}

TEST(ListenAddress, RefusesWhatIsNotHostColonPort) {
  const char* const refused[] = {"127.0.0.1",    ":2560",         "127.0.0.1:", "127.0.0.1:65536",
                                 "127.0.0.1:-1", "127.0.0.1:25a", "::1:2560",   "[]:2560"};
  for (const char* text : refused) {
    try {
      ParseListenAddress(text);
      ADD_FAILURE() << text << " was taken";
    } catch (const sys::InputError& error) {
      EXPECT_THAT(error.what(), HasSubstr("--listen « " + std::string(text) + " »"));
    }
  }
}

TEST(Listener, TheLoopbackIsNotOpenToTheNetworkAndPortZeroGetsOneChosen) {
  server::ClientQueues queues;
  // Addresses, not names: a name needs the machine's resolver, which a bare
  // build root may not have set up.
  for (const char* host : {"127.0.0.1", "127.0.0.2"}) {
    const server::Server station({host, 0}, queues);
    EXPECT_FALSE(station.openToNetwork()) << host;
    EXPECT_NE(station.port(), 0) << host;
    EXPECT_THAT(station.where(), HasSubstr(":" + std::to_string(station.port())));
  }
}

// Read from the text of each address, never bound: the tests listen on the
// loopback alone.
TEST(Listener, EverythingButTheLoopbackIsOpenToTheNetwork) {
  struct Case {
    const char* address;
    bool open;
  };
  const Case cases[] = {
      {"127.0.0.1", false},        {"127.255.0.9", false},   {"::1", false}, {"0.0.0.0", true},
      {"192.168.1.10", true},      {"128.0.0.1", true},      {"::", true},   {"fe80::1", true},
      {"::ffff:127.0.0.1", false}, {"::ffff:10.0.0.1", true}};
  for (const Case& c : cases) {
    sockaddr_storage bound{};
    const bool v6 = std::string_view(c.address).find(':') != std::string_view::npos;
    bound.ss_family = v6 ? AF_INET6 : AF_INET;
    void* where = v6 ? static_cast<void*>(&reinterpret_cast<sockaddr_in6&>(bound).sin6_addr)
                     : static_cast<void*>(&reinterpret_cast<sockaddr_in&>(bound).sin_addr);
    ASSERT_EQ(::inet_pton(bound.ss_family, c.address, where), 1) << c.address;
    EXPECT_EQ(server::OpenToNetwork(bound), c.open) << c.address;
  }
}

TEST(Listener, APortTakenOrAnUnknownHostIsSaidInFrench) {
  server::ClientQueues queues;
  const server::Server first({"127.0.0.1", 0}, queues);
  try {
    const server::Server second({"127.0.0.1", first.port()}, queues);
    ADD_FAILURE() << "the same port twice";
  } catch (const sys::SystemError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("Impossible d'écouter sur 127.0.0.1:" + std::to_string(first.port()) +
                          " : adresse déjà prise par un autre programme"));
  }
  try {
    const server::Server unknown({"nulle-part.invalid", 0}, queues);
    ADD_FAILURE() << "an unknown host";
  } catch (const sys::SystemError& error) {
    EXPECT_THAT(error.what(), HasSubstr("hôte « nulle-part.invalid » introuvable"));
  }
}

}  // namespace
