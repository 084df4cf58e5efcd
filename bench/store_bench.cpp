// The store-server client against the loopback server, each beside a raw TCP
// exchange of the same bytes (a bare peer that reads the request and writes
// an answer of the same size). Traces are off, as in production.
//
// Goals: a small request at most 1.5x the raw round trip; 128 KB reads and
// writes and a 16 MB copy at least 0.8x the raw throughput.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kx/platform/path.h"
#include "kx/platform/socket.h"
#include "kx/storeaccess/store.h"
#include "kx/testing/store_server.h"

namespace {

namespace plat = kx::platform;
namespace fs = std::filesystem;

constexpr std::int32_t kBlock = 128 * 1024;
constexpr std::int32_t kCopySize = 16 * 1024 * 1024;

bool RecvAll(plat::SocketHandle s, void* p, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(p);
  std::size_t got = 0;
  while (got < n) {
    const std::int32_t r = plat::socketRecv(s, out + got, n - got, 5000, false);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

// A bare peer: each request starts with its own length and the length of
// the answer it wants (two int32 in the first 8 of 16 header bytes).
class RawPeer {
 public:
  RawPeer() {
    listener_ = plat::tcpListen(plat::kLoopbackIpv4, 0, &port_);
    thread_ = std::thread([this] { Serve(); });
    client_ = plat::tcpConnect(plat::kLoopbackIpv4, port_, 1000);
  }
  ~RawPeer() {
    plat::socketClose(client_);
    thread_.join();
    plat::socketClose(listener_);
  }
  // One request of `request` bytes (header included) and its answer.
  void RoundTrip(std::int32_t request, std::int32_t answer, const void* payload, void* into) {
    std::uint8_t head[16] = {};
    std::memcpy(head, &request, 4);
    std::memcpy(head + 4, &answer, 4);
    plat::socketSend(client_, head, 16, payload, static_cast<std::size_t>(request - 16), 5000);
    std::uint8_t answerHead[16];
    RecvAll(client_, answerHead, answer < 16 ? static_cast<std::size_t>(answer) : 16);
    if (answer > 16) RecvAll(client_, into, static_cast<std::size_t>(answer - 16));
  }

 private:
  void Serve() {
    const plat::SocketHandle s = plat::tcpAccept(listener_, 5000);
    std::vector<std::uint8_t> in(kCopySize + 64), out(kCopySize + 64);
    for (;;) {
      std::uint8_t head[16];
      if (!RecvAll(s, head, 16)) break;
      std::int32_t request = 0, answer = 0;
      std::memcpy(&request, head, 4);
      std::memcpy(&answer, head + 4, 4);
      if (!RecvAll(s, in.data(), static_cast<std::size_t>(request - 16))) break;
      plat::socketSend(s, out.data(), static_cast<std::size_t>(answer), nullptr, 0, 5000);
    }
    plat::socketClose(s);
  }
  plat::SocketHandle listener_ = plat::kInvalidSocket, client_ = plat::kInvalidSocket;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

class StoreSetup {
 public:
  StoreSetup() {
    // The server's files in memory where the machine offers it, so the figures
    // measure the exchange rather than the disk.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    dir_ = base / ("kxbench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    std::ofstream(dir_ / "a" / "big.dat", std::ios::binary)
        << std::string(static_cast<std::size_t>(kCopySize), 'd');
    a_ = std::make_unique<kx::testing::StoreServer>((dir_ / "a").string());
    b_ = std::make_unique<kx::testing::StoreServer>((dir_ / "b").string());
    StoreContextInit(&context_, 1, 1);
    StoreSetContext(&context_);
    StoreConnect(a_->url().c_str());
    StoreConnect(b_->url().c_str());
  }
  ~StoreSetup() {
    StoreContextDestroy(&context_);
    a_.reset();
    b_.reset();
    fs::remove_all(dir_);
  }
  std::string A(const std::string& name) const { return a_->url() + "\\" + name; }
  std::string Local(const std::string& name) const {
    return kx::platform::windowsForm((dir_ / "a" / name).string());
  }
  std::string B(const std::string& name) const { return b_->url() + "\\" + name; }
  void SkipFileData() {
    a_->setSkipFileData(true);
    b_->setSkipFileData(true);
  }

 private:
  fs::path dir_;
  std::unique_ptr<kx::testing::StoreServer> a_, b_;
  KXRFCONTEXT context_{};
};

void BM_RawSmallRoundTrip(benchmark::State& state) {
  RawPeer peer;
  std::uint8_t payload[4] = {}, answer[8];
  for (auto _ : state) peer.RoundTrip(20, 20, payload, answer);
}
BENCHMARK(BM_RawSmallRoundTrip)->UseRealTime();

void BM_StoreSmallRequest(benchmark::State& state) {
  StoreSetup setup;
  std::int32_t h = 0;
  StoreOpen(setup.A("big.dat").c_str(), RFOPEN_READ, &h);
  for (auto _ : state) benchmark::DoNotOptimize(StoreSize(h));
  StoreClose(h);
}
BENCHMARK(BM_StoreSmallRequest)->UseRealTime();

void BM_RawRead128K(benchmark::State& state) {
  RawPeer peer;
  std::vector<std::uint8_t> into(kBlock + 64);
  std::uint8_t payload[8] = {};
  for (auto _ : state) peer.RoundTrip(24, 20 + kBlock, payload, into.data());
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RawRead128K)->UseRealTime();

void BM_StoreRead128K(benchmark::State& state) {
  StoreSetup setup;
  if (state.range(0) == 0) setup.SkipFileData();
  std::int32_t h = 0;
  StoreOpen(setup.A("big.dat").c_str(), RFOPEN_READ, &h);
  std::vector<std::uint8_t> into(kBlock);
  for (auto _ : state) {
    if (StoreRead(h, into.data(), kBlock) <= 0) StoreSeek(h, 0, 0);
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
  StoreClose(h);
}
// Argument 1: the server reads its file; 0: it answers without reading (the
// client and the protocol alone).
BENCHMARK(BM_StoreRead128K)->Arg(1)->Arg(0)->UseRealTime();

void BM_RawWrite128K(benchmark::State& state) {
  RawPeer peer;
  std::vector<std::uint8_t> payload(kBlock + 8, 'w');
  std::uint8_t answer[4];
  for (auto _ : state) peer.RoundTrip(24 + kBlock, 17, payload.data(), answer);
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RawWrite128K)->UseRealTime();

void BM_StoreWrite128K(benchmark::State& state) {
  StoreSetup setup;
  if (state.range(0) == 0) setup.SkipFileData();
  std::int32_t h = 0;
  StoreCreate(setup.B("w.dat").c_str(), &h);
  std::vector<std::uint8_t> block(kBlock, 'w');
  int n = 0;
  for (auto _ : state) {
    if (++n % 128 == 0) StoreSeek(h, 0, 0);
    StoreWrite(h, block.data(), kBlock);
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
  StoreClose(h);
}
BENCHMARK(BM_StoreWrite128K)->Arg(1)->Arg(0)->UseRealTime();

// 16 MB one way and a short acknowledgement.
void BM_RawStream16M(benchmark::State& state) {
  RawPeer peer;
  std::vector<std::uint8_t> payload(kCopySize, 'c');
  std::uint8_t answer[4];
  for (auto _ : state) peer.RoundTrip(16 + kCopySize, 17, payload.data(), answer);
  state.SetBytesProcessed(state.iterations() * kCopySize);
}
BENCHMARK(BM_RawStream16M)->Unit(benchmark::kMillisecond)->UseRealTime();

// From one server to another through this module: every byte crosses twice.
void BM_StoreCopy16MServerToServer(benchmark::State& state) {
  StoreSetup setup;
  const std::string from = setup.A("big.dat"), to = setup.B("copy.dat");
  for (auto _ : state) benchmark::DoNotOptimize(StoreCopy(from.c_str(), to.c_str()));
  state.SetBytesProcessed(state.iterations() * kCopySize);
}
BENCHMARK(BM_StoreCopy16MServerToServer)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the checkout's disk to the server, as the log modules' transfer does.
void BM_StoreCopy16MLocalToServer(benchmark::State& state) {
  StoreSetup setup;
  if (state.range(0) == 0) setup.SkipFileData();
  const std::string from = setup.Local("big.dat"), to = setup.B("copy.dat");
  for (auto _ : state) benchmark::DoNotOptimize(StoreCopy(from.c_str(), to.c_str()));
  state.SetBytesProcessed(state.iterations() * kCopySize);
}
BENCHMARK(BM_StoreCopy16MLocalToServer)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
