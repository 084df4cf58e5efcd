// Block transfer through the fake port at 115200 baud: the library's
// processor time for one block sent (and acknowledged) plus one block
// received (and acknowledged) against the wire time of those bytes. The goal
// is at most 1 % (counter cpu_share_pct). The figure includes the fake port
// and the virtual clock, so the library alone costs less.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/frame_device.h"
#include "kx/testing/module_host.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::testing::Bytes;

void StxEtxSendAndReceive(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort device(1);
  std::int32_t port = KXAUX_OpenComm(-1, "COM1:115200,N,8,1", nullptr, 4096, 4096);
  if (port < 0) {
    state.SkipWithError("no port");
    return;
  }
  kx::testing::FrameAnswerer printer(device);  // acknowledges what it is sent
  std::string block(static_cast<std::size_t>(size), 'x');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(0x20 + i % 90);
  const Bytes incoming = kx::testing::stxEtxFrame(Bytes(block.begin(), block.end()));
  std::vector<char> buffer(block.size() + 1);

  const double start = processSeconds();
  for (auto _ : state) {
    std::uint8_t lrc = 0;
    if (KXAUX_SendSTXETX(port, block.data(), size, &lrc, 1000, 0) != 0) {
      state.SkipWithError("send failed");
      break;
    }
    device.send(incoming);
    lrc = 0;
    if (KXAUX_ReceiveSTXETX(port, buffer.data(), size, &lrc, 1000, 0) != size) {
      state.SkipWithError("receive failed");
      break;
    }
  }
  const double cpu = processSeconds() - start;
  KXAUX_CloseComm(&port);

  // Both blocks with STX, ETX and check, and each one's ACK, at 10 bits a byte.
  const double wireSeconds = 2.0 * (size + 4) * 10.0 / 115200.0;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["wire_us"] = wireSeconds * 1e6;
  state.counters["cpu_us"] = iterations > 0 ? cpu / iterations * 1e6 : 0;
  state.counters["cpu_share_pct"] = iterations > 0 ? cpu / iterations / wireSeconds * 100 : 0;
}
BENCHMARK(StxEtxSendAndReceive)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

void PlainBlockSendAndReceive(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort device(2);
  std::int32_t port = KXAUX_OpenComm(-1, "COM2:115200,N,8,1", nullptr, 4096, 4096);
  if (port < 0) {
    state.SkipWithError("no port");
    return;
  }
  std::string line(static_cast<std::size_t>(size), 'y');
  Bytes incoming(line.begin(), line.end());
  incoming.push_back('\r');
  std::vector<char> buffer(line.size() + 1);

  const double start = processSeconds();
  for (auto _ : state) {
    if (KXAUX_SendBlock(port, line.data(), size, '\r', 1000) != 0) {
      state.SkipWithError("send failed");
      break;
    }
    device.send(incoming);
    if (KXAUX_ReceiveBlock(port, buffer.data(), size, '\r', 1000) != size) {
      state.SkipWithError("receive failed");
      break;
    }
  }
  const double cpu = processSeconds() - start;
  KXAUX_CloseComm(&port);
  const double wireSeconds = 2.0 * (size + 1) * 10.0 / 115200.0;
  const double iterations = static_cast<double>(state.iterations());
  state.counters["wire_us"] = wireSeconds * 1e6;
  state.counters["cpu_us"] = iterations > 0 ? cpu / iterations * 1e6 : 0;
  state.counters["cpu_share_pct"] = iterations > 0 ? cpu / iterations / wireSeconds * 100 : 0;
}
BENCHMARK(PlainBlockSendAndReceive)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

// A scale or reader driver polled with nothing waiting, as the front-end
// polls it between weighings and scans, against a raw non-blocking read of
// the same fake port. The goal is at most twice the raw read (counter
// ratio_to_raw). The staged module runs with its default settings.
struct IdlePoll {
  const char* module;
  unsigned com;
  const char* commString;
  std::uint32_t message;
};

double rawReadSeconds(const IdlePoll& c) {
  std::int32_t port = KXAUX_OpenComm(-1, c.commString, nullptr, 512, 128);
  if (port < 0) return 0;
  constexpr int kReads = 2000000;
  std::int32_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kReads; ++i) sink += KXAUX_GetCommChar(port);
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  benchmark::DoNotOptimize(sink);
  KXAUX_CloseComm(&port);
  return spent.count() / kReads;
}

void DriverPollWithNothingWaiting(benchmark::State& state, IdlePoll c) {
  kx::testing::VirtualClock clock(1000);
  kx::testing::FakeSerialPort device(c.com);
  const double raw = rawReadSeconds(c);
  kx::testing::ModuleHost host(std::string(KX_BENCH_STAGE_DIR) + "/" + c.module + ".d32");
  if (raw <= 0 || !host.start("Bench") || host.send(0x101) != 0) {
    state.SkipWithError("no port or no module");
    return;
  }
  host.send(0x10a, 1);
  double weight = 0;
  char code[200];
  const bool scale = c.message == 0x10d;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(scale ? host.send(c.message, kx::testing::param(&weight))
                                   : host.send(c.message, 128, kx::testing::param(code)));
    host.clearCalls();  // the host's record of calls would otherwise grow
  }
  const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  host.send(0x102);
  host.finish();
  const double iterations = static_cast<double>(state.iterations());
  const double perCall = iterations > 0 ? spent.count() / iterations : 0;
  state.counters["raw_ns"] = raw * 1e9;
  state.counters["call_ns"] = perCall * 1e9;
  state.counters["ratio_to_raw"] = perCall / raw;
}
BENCHMARK_CAPTURE(DriverPollWithNothingWaiting, scalefz_LePeso,
                  IdlePoll{"scalefz", 4, "COM4:2400,N,8,1", 0x10d});
BENCHMARK_CAPTURE(DriverPollWithNothingWaiting, scaleudc_LePeso,
                  IdlePoll{"scaleudc", 1, "COM1:4800,N,7,2", 0x10d});
BENCHMARK_CAPTURE(DriverPollWithNothingWaiting, scale9094_LePeso,
                  IdlePoll{"scale9094", 1, "COM1:4800,E,7,2", 0x10d});
BENCHMARK_CAPTURE(DriverPollWithNothingWaiting, cmc7_LeCodigo,
                  IdlePoll{"cmc7", 2, "COM2:2400,N,7,2", 0x111});
BENCHMARK_CAPTURE(DriverPollWithNothingWaiting, laser_LeCodigo,
                  IdlePoll{"laser", 2, "COM2:9600,E,7,2", 0x111});

}  // namespace

BENCHMARK_MAIN();
