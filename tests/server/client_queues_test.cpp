// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/client_queues.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <deque>
#include <string>

namespace {

using server::ClientQueues;

bool Awake(const ClientQueues& queues) {
  pollfd polled{queues.wakeFd(), POLLIN, 0};
  return ::poll(&polled, 1, 0) == 1;
}

std::deque<std::string> Taken(ClientQueues& queues, server::ClientId client) {
  std::deque<std::string> lines;
  EXPECT_TRUE(queues.TakeLines(client, lines));
  return lines;
}

TEST(ClientQueues, LinesGoToTheirClientInOrderAndBroadcastsToEveryone) {
  ClientQueues queues;
  queues.Join(1);
  queues.Join(2);
  queues.ToClient(1, "<p1>\n");
  queues.ToAll("<l 3 1 179 0>\n");
  queues.ToClient(2, "<# 16>\n");
  EXPECT_EQ(Taken(queues, 1), (std::deque<std::string>{"<p1>\n", "<l 3 1 179 0>\n"}));
  EXPECT_EQ(Taken(queues, 2), (std::deque<std::string>{"<l 3 1 179 0>\n", "<# 16>\n"}));
  EXPECT_TRUE(Taken(queues, 1).empty());
}

TEST(ClientQueues, ALineWakesTheLoopUntilItTakesTheWake) {
  ClientQueues queues;
  queues.Join(1);
  EXPECT_FALSE(Awake(queues));
  queues.ToClient(1, "<p0>\n");
  EXPECT_TRUE(Awake(queues));
  queues.TakeWake();
  EXPECT_FALSE(Awake(queues));
}

TEST(ClientQueues, LinesForAClientNotJoinedOrGoneGoNowhere) {
  ClientQueues queues;
  queues.ToClient(7, "<p1>\n");
  queues.ToAll("<p1>\n");
  EXPECT_FALSE(Awake(queues));
  queues.Join(7);
  queues.ToClient(7, "<p0>\n");
  queues.Leave(7);
  queues.Join(7);
  EXPECT_TRUE(Taken(queues, 7).empty());
}

TEST(ClientQueues, ALinePastTheLimitEmptiesTheQueueAndMarksTheClientAlone) {
  ClientQueues queues(10);
  queues.Join(1);
  queues.Join(2);
  queues.ToClient(1, "<12345>\n");  // 8 bytes
  queues.ToClient(1, "<6>\n");      // 12: past the limit
  queues.ToClient(1, "<>\n");       // after it, nothing is kept
  queues.ToAll("<p1>\n");
  EXPECT_TRUE(queues.Overflowed(1));
  EXPECT_FALSE(queues.Overflowed(2));
  std::deque<std::string> lines;
  EXPECT_FALSE(queues.TakeLines(1, lines));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(queues.queuedBytes(), 5u);
  EXPECT_EQ(Taken(queues, 2), std::deque<std::string>{"<p1>\n"});
}

}  // namespace
