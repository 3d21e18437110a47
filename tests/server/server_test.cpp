// SPDX-License-Identifier: GPL-3.0-or-later
// The server on the loopback, in place of the engine an input that answers
// at once through the queues: "me TEXT" is sent back as <TEXT> to the
// client alone, "all TEXT" to everyone. It keeps everything it was given.
#include "server/server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/line_client.h"

namespace {

using server::ClientId;
using testing_support::LineClient;
using namespace std::chrono_literals;

class AnsweringInput final : public server::ClientInput {
 public:
  explicit AnsweringInput(server::Outbox& outbox) : outbox_(outbox) {}

  void Take(ClientId client, std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    std::string& pending = pending_[client];
    pending += bytes;
    received_[client] += bytes;
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line.starts_with("me ")) outbox_.ToClient(client, "<" + line.substr(3) + ">\n");
      if (line.starts_with("all ")) outbox_.ToAll("<" + line.substr(4) + ">\n");
    }
  }
  void Forget(ClientId client) override {
    const std::lock_guard lock(mutex_);
    pending_.erase(client);
    forgotten_.push_back(client);
  }

  std::string received(ClientId client) {
    const std::lock_guard lock(mutex_);
    return received_[client];
  }
  std::vector<ClientId> forgotten() {
    const std::lock_guard lock(mutex_);
    return forgotten_;
  }

 private:
  server::Outbox& outbox_;
  std::mutex mutex_;
  std::map<ClientId, std::string> pending_;
  std::map<ClientId, std::string> received_;
  std::vector<ClientId> forgotten_;
};

// The server running on a thread of its own until the fixture goes.
class ServerTest : public ::testing::Test {
 protected:
  explicit ServerTest(std::size_t limit = server::ClientQueues::kDefaultLimit)
      : queues_(limit), input_(queues_), stop_(::eventfd(0, EFD_CLOEXEC)) {}

  void SetUp() override {
    server_ = std::make_unique<server::Server>(server::ListenAddress{"127.0.0.1", 0}, queues_);
    thread_ = std::thread([this] { server_->Run(input_, stop_); });
  }
  void TearDown() override { Stop(); }

  void Stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    ASSERT_EQ(::write(stop_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    thread_.join();
  }
  ~ServerTest() override { ::close(stop_); }

  std::unique_ptr<LineClient> Connect(int receiveBuffer = 0) {
    return std::make_unique<LineClient>(server_->port(), receiveBuffer);
  }

  // Whether `client` is served: it is answered.
  static bool Served(LineClient& client, const std::string& word) {
    client.Send("me " + word + "\n");
    return client.WaitFor("<" + word + ">");
  }

  server::ClientQueues queues_;
  AnsweringInput input_;
  int stop_;
  std::unique_ptr<server::Server> server_;
  std::thread thread_;
};

TEST_F(ServerTest, AnAnswerGoesToItsClientAndABroadcastToEveryClient) {
  auto first = Connect();
  auto second = Connect();
  ASSERT_TRUE(Served(*first, "a"));
  ASSERT_TRUE(Served(*second, "b"));
  first->Send("all p1\n");
  EXPECT_EQ(first->ReadLine(), "<p1>");
  EXPECT_EQ(second->ReadLine(), "<p1>");
  EXPECT_TRUE(first->Quiet(100ms));
}

TEST_F(ServerTest, BytesReachTheInputInOrderHoweverTheyAreCut) {
  auto client = Connect();
  ASSERT_TRUE(Served(*client, "x"));
  client->Send("<t 3 50 1><F 3 0 1>\nme pa");
  std::this_thread::sleep_for(50ms);  // a read of its own for each part
  client->Send("rt\n");
  ASSERT_TRUE(client->WaitFor("<part>"));
  EXPECT_EQ(input_.received(1), "me x\n<t 3 50 1><F 3 0 1>\nme part\n");
}

TEST_F(ServerTest, TheSeventeenthClientIsToldAndClosedAndTheOthersStayServed) {
  std::vector<std::unique_ptr<LineClient>> clients;
  for (int i = 0; i < server::kMaxClients; ++i) {
    clients.push_back(Connect());
    ASSERT_TRUE(Served(*clients.back(), std::to_string(i)));
  }
  auto extra = Connect();
  std::string line(server::kTooManyClients);
  line.pop_back();
  EXPECT_EQ(extra->ReadLine(), line);
  EXPECT_TRUE(extra->ClosedWithin(5s));
  for (auto& client : clients) EXPECT_TRUE(Served(*client, "still"));

  clients.erase(clients.begin());
  auto after = Connect();
  EXPECT_TRUE(Served(*after, "room again"));
}

TEST_F(ServerTest, AHundredConnectionsComingAndGoingLeaveItServingAndForgetEach) {
  for (int i = 0; i < 100; ++i) {
    auto client = Connect();
    if (i % 2 == 0) {
      ASSERT_TRUE(Served(*client, "cycle")) << i;
    }
  }
  auto last = Connect();
  EXPECT_TRUE(Served(*last, "last"));
  for (int wait = 0; wait < 500 && input_.forgotten().size() < 100; ++wait)
    std::this_thread::sleep_for(10ms);
  std::vector<ClientId> forgotten = input_.forgotten();
  std::sort(forgotten.begin(), forgotten.end());
  ASSERT_EQ(forgotten.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(forgotten[static_cast<std::size_t>(i)], i + 1);
}

TEST_F(ServerTest, StoppingClosesEveryClientAndForgetsIt) {
  auto first = Connect();
  auto second = Connect();
  ASSERT_TRUE(Served(*first, "a"));
  ASSERT_TRUE(Served(*second, "b"));
  Stop();
  EXPECT_TRUE(first->ClosedWithin(5s));
  EXPECT_TRUE(second->ClosedWithin(5s));
  EXPECT_THAT(input_.forgotten(), ::testing::UnorderedElementsAre(1, 2));
}

class SmallQueueTest : public ServerTest {
 protected:
  SmallQueueTest() : ServerTest(16 * 1024) {}
};

// A broadcaster on a thread of its own, as the engine's: the client that
// reads gets every line in order while the one that never reads fills its
// buffers and its queue, and is dropped.
TEST_F(SmallQueueTest, AClientThatStopsReadingIsDroppedAndTheOtherGetsEveryLine) {
  auto reader = Connect();
  auto sleeper = Connect(4096);
  ASSERT_TRUE(Served(*reader, "r"));
  ASSERT_TRUE(Served(*sleeper, "s"));
  constexpr int kLines = 20'000;
  std::thread broadcaster([this] {
    for (int i = 0; i < kLines; ++i) {
      queues_.ToAll("<line " + std::to_string(i) + std::string(48, '.') + ">\n");
      if (i % 20 == 19) std::this_thread::sleep_for(1ms);
    }
  });
  int inOrder = 0;
  for (; inOrder < kLines; ++inOrder) {
    const auto line = reader->ReadLine();
    if (line != "<line " + std::to_string(inOrder) + std::string(48, '.') + ">") break;
  }
  broadcaster.join();
  EXPECT_EQ(inOrder, kLines);
  EXPECT_THAT(input_.forgotten(), ::testing::ElementsAre(2));
  EXPECT_TRUE(sleeper->ClosedWithin(5s));
  EXPECT_TRUE(Served(*reader, "after"));
}

}  // namespace
