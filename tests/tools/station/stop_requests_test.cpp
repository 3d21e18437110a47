// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/station/stop_requests.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace {

bool Readable(int fd) {
  pollfd polled{fd, POLLIN, 0};
  return ::poll(&polled, 1, 1000) == 1;
}

TEST(StopRequests, AStopSentToTheProcessBecomesReadableInsteadOfEndingIt) {
  for (const int trap : {SIGTERM, SIGINT, SIGHUP}) {
    tools::StopRequests stops;
    EXPECT_EQ(stops.Take(), 0);
    ASSERT_EQ(::kill(::getpid(), trap), 0);
    ASSERT_TRUE(Readable(stops.fd())) << trap;
    EXPECT_EQ(stops.Take(), trap);
  }
}

TEST(StopRequests, AThreadStartedAfterwardsKeepsTheStopsBlocked) {
  const tools::StopRequests stops;
  bool blocked = false;
  std::thread later([&blocked] {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    blocked = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1;
  });
  later.join();
  EXPECT_TRUE(blocked);
}

TEST(StopRequests, AStopLeftUntakenDoesNotComeBackOnceItIsGone) {
  {
    const tools::StopRequests stops;
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(Readable(stops.fd()));
  }
  sigset_t pending;
  sigpending(&pending);
  EXPECT_NE(sigismember(&pending, SIGTERM), 1);
}

}  // namespace
