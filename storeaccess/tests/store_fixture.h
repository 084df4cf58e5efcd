// A loopback store server over a fresh sandbox folder and a fresh context of
// the test's own, made current. Answers get a time-out that a loaded machine
// (tests side by side, under wine) still meets; a test that waits for a
// time-out asks for the short ones just before.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "kx/storeaccess/store.h"
#include "kx/testing/store_server.h"

class StoreServerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    sandbox_ =
        std::filesystem::temp_directory_path() /
        ("kxstore-" + std::to_string(std::random_device{}()) + "-" + std::to_string(++serial));
    std::filesystem::remove_all(sandbox_);
    std::filesystem::create_directories(sandbox_);
    server_ = std::make_unique<kx::testing::StoreServer>(sandbox_.string());
    UsualTimeouts();
    StoreContextInit(&context_, 0x1234, 0x56);
    StoreSetContext(&context_);
  }
  void TearDown() override {
    StoreContextDestroy(&context_);
    StoreSetContext(nullptr);
    server_.reset();
    StoreSetServerTimeouts(10000, 30000, 10000);
    std::filesystem::remove_all(sandbox_);
  }

  // "kxts://127.0.0.1:<port>\<name>"
  std::string Remote(const std::string& name) const { return server_->url() + "\\" + name; }
  std::filesystem::path Local(const std::string& name) const { return sandbox_ / name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Local(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Local(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void ShortTimeouts() { StoreSetServerTimeouts(1000, 300, 1000); }
  static void UsualTimeouts() { StoreSetServerTimeouts(5000, 5000, 5000); }

  bool Connect() { return StoreConnect(server_->url().c_str()) == 1; }
  CKXRF_BASE* Location() { return StoreFindLocation(server_->url().c_str()); }

  std::filesystem::path sandbox_;
  std::unique_ptr<kx::testing::StoreServer> server_;
  KXRFCONTEXT context_{};
};
