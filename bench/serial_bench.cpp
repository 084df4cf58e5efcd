// Block transfer through the fake port at 115200 baud: the library's
// processor time for one block sent (and acknowledged) plus one block
// received (and acknowledged) against the wire time of those bytes. The goal
// is at most 1 % (counter cpu_share_pct). The figure includes the fake port
// and the virtual clock, so the library alone costs less.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_clock.h"
#include "kx/kxaux.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/frame_device.h"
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

}  // namespace

BENCHMARK_MAIN();
