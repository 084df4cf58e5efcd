// The calling thread's posted-message queue.
#include "kx/platform/messages.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kx/testing/posix_only.h"

namespace {

namespace platform = kx::platform;

class MessagesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::Message m;
    while (platform::peekMessage(&m, true)) {
    }
  }
};

TEST_F(MessagesTest, PostedMessagesComeBackInOrder) {
  platform::postMessage(nullptr, platform::kWmUser + 1, 10, -1);
  platform::postMessage(nullptr, platform::kWmUser + 2, 20, -2);
  platform::Message m;
  ASSERT_TRUE(platform::peekMessage(&m, false));
  EXPECT_EQ(m.message, platform::kWmUser + 1);
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.window, nullptr);
  EXPECT_EQ(m.message, platform::kWmUser + 1);
  EXPECT_EQ(m.wParam, 10u);
  EXPECT_EQ(m.lParam, -1);
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmUser + 2);
  EXPECT_EQ(m.wParam, 20u);
  EXPECT_EQ(m.lParam, -2);
  EXPECT_FALSE(platform::peekMessage(&m, true));
}

TEST_F(MessagesTest, AWindowMessageCarriesItsWindow) {
  KX_SKIP_ON_WINDOWS("the POSIX queue takes any window handle; Windows posts only to real windows");
  int window = 0;
  platform::postMessage(nullptr, platform::kWmUser + 1, 10, -1);
  platform::postMessage(&window, platform::kWmUser + 2, 20, -2);
  platform::Message m;
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmUser + 1);
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.window, &window);
  EXPECT_EQ(m.message, platform::kWmUser + 2);
  EXPECT_FALSE(platform::peekMessage(&m, true));
}

TEST_F(MessagesTest, QuitComesAfterThePostedMessagesAndOnlyOnce) {
  platform::postQuitMessage(3);
  platform::postMessage(nullptr, platform::kWmUser, 0, 0);
  platform::Message m;
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmUser);
  ASSERT_TRUE(platform::peekMessage(&m, false));
  EXPECT_EQ(m.message, platform::kWmQuit);
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmQuit);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(platform::peekMessage(&m, true));
}

TEST_F(MessagesTest, EachThreadHasItsOwnQueue) {
  std::thread other([] { platform::postMessage(nullptr, platform::kWmUser, 0, 0); });
  other.join();
  EXPECT_FALSE(platform::peekMessage(nullptr, false));
}

std::vector<std::uint32_t> dispatched;
void recordDispatch(const platform::Message& m) { dispatched.push_back(m.message); }

TEST_F(MessagesTest, DispatchedMessagesGoToTheDispatcher) {
  dispatched.clear();
  const platform::MessageDispatcher previous = platform::setMessageDispatcher(&recordDispatch);
  platform::dispatchMessage(platform::Message{nullptr, platform::kWmUser + 9, 0, 0});
  platform::setMessageDispatcher(previous);
  platform::dispatchMessage(platform::Message{nullptr, platform::kWmUser + 10, 0, 0});
  EXPECT_EQ(dispatched, std::vector<std::uint32_t>{platform::kWmUser + 9});
}

}  // namespace
