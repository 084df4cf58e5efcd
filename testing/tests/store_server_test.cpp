// The loopback store server spoken to with raw bytes: its own framing must
// meet the hand-worked golden vectors, independently of the client's code.
#include "kx/testing/store_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "kx/platform/socket.h"

namespace {

namespace plat = kx::platform;

class RawStoreServer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kxraw-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    server_ = std::make_unique<kx::testing::StoreServer>(dir_.string());
    socket_ = plat::tcpConnect(plat::kLoopbackIpv4, server_->port(), 1000);
    ASSERT_NE(socket_, plat::kInvalidSocket);
  }
  void TearDown() override {
    plat::socketClose(socket_);
    server_.reset();
    std::filesystem::remove_all(dir_);
  }
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& request, std::size_t answer) {
    EXPECT_TRUE(plat::socketSend(socket_, request.data(), request.size(), nullptr, 0, 1000));
    std::vector<std::uint8_t> out(answer);
    std::size_t got = 0;
    while (got < answer) {
      const std::int32_t r = plat::socketRecv(socket_, out.data() + got, answer - got, 1000, false);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }
  std::filesystem::path dir_;
  std::unique_ptr<kx::testing::StoreServer> server_;
  plat::SocketHandle socket_ = plat::kInvalidSocket;
};

TEST_F(RawStoreServer, AnswersTheScrambledGoldenOpen) {
  // OPEN of the sandbox itself (mode 2, empty path), NID 2, seeded with 0x37.
  const std::vector<std::uint8_t> request = {0x37, 0x00, 0xFA, 0x77, 0xEC, 0x75, 0xF1,
                                             0x72, 0xEF, 0x64, 0xDB, 0x58, 0xD8, 0x59,
                                             0xDA, 0x57, 0xCE, 0x43, 0xC0, 0x41, 0xC2};
  // Clear answer: DataLen 8, NID 2, command 0x8003, result -2 (a folder), handle 0.
  const std::vector<std::uint8_t> golden = {0x00, 0x00, 0xC3, 0x00, 0x00, 0x10, 0x08, 0x00,
                                            0x00, 0x00, 0x02, 0x00, 0x03, 0x80, 0x00, 0x00,
                                            0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Exchange(request, golden.size()), golden);
}

TEST_F(RawStoreServer, DropsAFrameWithABadCheckByte) {
  std::vector<std::uint8_t> request = {0x00, 0x00, 0x4F, 0x00, 0x00, 0x10, 0x00, 0x00,
                                       0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00};
  EXPECT_TRUE(Exchange(request, 16).empty());
}

TEST_F(RawStoreServer, PathsThatLeaveTheSandboxAreRefused) {
  std::filesystem::path out;
  using kx::testing::store_server_path_for_test;
  EXPECT_FALSE(store_server_path_for_test(dir_.string(), "\\..\\x", &out));
  EXPECT_FALSE(store_server_path_for_test(dir_.string(), "a/../../x", &out));
  EXPECT_FALSE(store_server_path_for_test(dir_.string(), "C:\\x", &out));
  ASSERT_TRUE(store_server_path_for_test(dir_.string(), "\\a\\.\\b.txt", &out));
  EXPECT_EQ(out, dir_ / "a" / "b.txt");
}

}  // namespace
