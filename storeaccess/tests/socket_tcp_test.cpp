#include "kx/storeaccess/socket_tcp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace plat = kx::platform;

class SocketTcp : public ::testing::Test {
 protected:
  void SetUp() override { listener_ = plat::tcpListen(plat::kLoopbackIpv4, 0, &port_); }
  void TearDown() override { plat::socketClose(listener_); }
  plat::SocketHandle listener_ = plat::kInvalidSocket;
  std::uint16_t port_ = 0;
};

TEST_F(SocketTcp, PortInTheHostTextWinsOverTheArgument) {
  CSOCKET_TCP socket;
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  ASSERT_EQ(socket.Connect(host.c_str(), 1, nullptr), 1);
  EXPECT_STREQ(socket.GetHostIp(), "127.0.0.1");
  EXPECT_STREQ(socket.GetHostName(), "127.0.0.1");
  EXPECT_EQ(socket.GetPort(), static_cast<std::uint16_t>((port_ >> 8) | (port_ << 8)))
      << "kept as taken from the address, in network order";
  CSOCKET_TCP plain;
  EXPECT_EQ(plain.Connect("127.0.0.1", port_, nullptr), 1);
}

TEST_F(SocketTcp, NamesAreNotResolved) {
  CSOCKET_TCP socket;
  EXPECT_EQ(socket.Connect("localhost", port_, nullptr), 0);
  EXPECT_EQ(socket.Connect("127.0.0", port_, nullptr), 0);
  EXPECT_EQ(socket.Connect("127.0.0.256", port_, nullptr), 0);
  EXPECT_EQ(socket.Connect("127.0.0.1", 0, nullptr), 0);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(plat::tcpAccept(listener_, 20), plat::kInvalidSocket) << "nothing reached the peer";
}

TEST_F(SocketTcp, ReceiveAfterThePeerLeftClosesTheSocket) {
  CSOCKET_TCP socket;
  ASSERT_EQ(socket.Connect("127.0.0.1", port_, nullptr), 1);
  plat::socketClose(plat::tcpAccept(listener_, 1000));
  char c;
  EXPECT_EQ(socket.RecvWait(&c, 1, 1000), -1);
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_EQ(socket.Send("x", 1), 0);
}

TEST_F(SocketTcp, RefusedConnectKeepsTheError) {
  const std::uint16_t port = port_;
  plat::socketClose(listener_);
  listener_ = plat::kInvalidSocket;
  CSOCKET_TCP socket;
  EXPECT_EQ(socket.Connect("127.0.0.1", port, nullptr), 0);
  EXPECT_EQ(socket.GetLastError(), plat::kSockConnRefused);
}

}  // namespace
