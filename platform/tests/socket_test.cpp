#include "kx/platform/socket.h"

#include <gtest/gtest.h>

#include <vector>

namespace plat = kx::platform;

namespace {

struct Pair {
  plat::SocketHandle listener = plat::kInvalidSocket, client = plat::kInvalidSocket,
                     server = plat::kInvalidSocket;
  std::uint16_t port = 0;
  Pair() {
    listener = plat::tcpListen(plat::kLoopbackIpv4, 0, &port);
    client = plat::tcpConnect(plat::kLoopbackIpv4, port, 1000);
    server = plat::tcpAccept(listener, 1000);
  }
  ~Pair() {
    plat::socketClose(client);
    plat::socketClose(server);
    plat::socketClose(listener);
  }
};

TEST(Socket, BytesGoBothWaysInOrder) {
  Pair p;
  ASSERT_NE(p.server, plat::kInvalidSocket);
  ASSERT_TRUE(plat::socketSend(p.client, "head", 4, "body", 4, 1000));
  char buffer[16] = {};
  std::int32_t got = 0;
  while (got < 8) got += plat::socketRecv(p.server, buffer + got, 8 - got, 1000, false);
  EXPECT_STREQ(buffer, "headbody");
  EXPECT_EQ(plat::socketBytesAvailable(p.server), 0u);
}

TEST(Socket, ReceiveTimesOutWithZero) {
  Pair p;
  char c;
  EXPECT_EQ(plat::socketRecv(p.client, &c, 1, 30, false), 0);
  EXPECT_EQ(plat::socketError(), plat::kSockTimedOut);
}

TEST(Socket, PeerCloseEndsTheConnection) {
  Pair p;
  plat::socketClose(p.server);
  p.server = plat::kInvalidSocket;
  char c;
  EXPECT_EQ(plat::socketRecv(p.client, &c, 1, 1000, false), -1);
}

TEST(Socket, PeekLeavesTheBytesQueued) {
  Pair p;
  ASSERT_TRUE(plat::socketSend(p.client, "xy", 2, nullptr, 0, 1000));
  char b[2];
  ASSERT_EQ(plat::socketWaitRead(p.server, 1000), 1);
  EXPECT_GE(plat::socketRecv(p.server, b, 2, 1000, true), 1);
  EXPECT_GE(plat::socketBytesAvailable(p.server), 1u);
  EXPECT_GE(plat::socketRecv(p.server, b, 2, 1000, false), 1);
  EXPECT_EQ(b[0], 'x');
}

TEST(Socket, ConnectToAClosedPortIsRefused) {
  std::uint16_t port = 0;
  const plat::SocketHandle l = plat::tcpListen(plat::kLoopbackIpv4, 0, &port);
  plat::socketClose(l);
  EXPECT_EQ(plat::tcpConnect(plat::kLoopbackIpv4, port, 1000), plat::kInvalidSocket);
  EXPECT_EQ(plat::socketError(), plat::kSockConnRefused);
}

TEST(Socket, SendingToAPeerThatLeftFailsWithoutASignal) {
  Pair p;
  plat::socketClose(p.server);
  p.server = plat::kInvalidSocket;
  std::vector<char> block(1 << 20, 'z');
  bool ok = true;
  for (int i = 0; i < 8 && ok; ++i)
    ok = plat::socketSend(p.client, block.data(), block.size(), nullptr, 0, 500);
  EXPECT_FALSE(ok);
}

TEST(Socket, SendIntoAFullPipeGivesUpAtItsBound) {
  Pair p;  // the server never reads
  std::vector<char> block(64 << 20, 'z');
  EXPECT_FALSE(plat::socketSend(p.client, block.data(), block.size(), nullptr, 0, 50));
  EXPECT_EQ(plat::socketError(), plat::kSockTimedOut);
}

}  // namespace

namespace {

TEST(Socket, ResolvesDottedAddressesAndNames) {
  std::uint32_t ip = 0;
  ASSERT_TRUE(plat::resolveIpv4("10.1.2.3", &ip));
  EXPECT_EQ(ip, 0x0A010203u);
  ip = 0;
  ASSERT_TRUE(plat::resolveIpv4("localhost", &ip));
  EXPECT_EQ(ip >> 24, 127u);
  EXPECT_FALSE(plat::resolveIpv4("", &ip));
  EXPECT_FALSE(plat::resolveIpv4(nullptr, &ip));
  EXPECT_FALSE(plat::resolveIpv4("nosuchhost.invalid", &ip));
}

}  // namespace
