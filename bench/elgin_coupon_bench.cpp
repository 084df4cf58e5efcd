// A 100-item coupon through ecfelginfs.d32, loaded by the module host as the
// front-end loads it, against the simulated Mecaf ECF-300x at 9600 baud in
// virtual time. Counters per coupon:
//   cpu_ms         processor time of the whole coupon (the driver, kxaux32,
//                  and also the simulated port and printer: an upper bound)
//   line_ms        the coupon's bytes, both ways, at the port's character time
//   elapsed_ms     virtual time from opening the coupon to its close
//   cpu_share_pct  cpu_ms against line_ms (goal: at most 1 %)
//   vs_trace_off   with the trace on: cpu_ms against the run with it off
//                  (for information; run both variants together)
// The goal, with the trace off and on alike: cpu_share_pct at most 1 %.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/mecaf_simulator.h"
#include "kx/testing/module_host.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/virtual_clock.h"

namespace {

namespace sim = kx::testing::mecaf;
using kx::testing::Bytes;
using kx::testing::HostItem;
using kx::testing::HostSale;
using kx::testing::param;
using kx::testing::SerialLink;

constexpr int kItems = 100;
constexpr kx::platform::CalendarTime kMorning{2026, 12, 17, 10, 0, 0, 0, 4};

// The fake port seen by the printer, counting what the printer sends back.
class CountingLink final : public SerialLink {
 public:
  explicit CountingLink(kx::testing::FakeSerialPort& port) : port_(port) {}
  unsigned comNumber() const override { return port_.comNumber(); }
  void onWire(WireHandler handler) override { port_.onWire(std::move(handler)); }
  void send(const Bytes& bytes, std::uint32_t delayMs) override {
    sent_ += bytes.size();
    port_.send(bytes, delayMs);
  }
  void sendEndless(const Bytes& pattern) override { port_.sendEndless(pattern); }
  void stopSending() override { port_.stopSending(); }
  bool hasModemLines() const override { return port_.hasModemLines(); }
  void setModemStatus(std::uint32_t bits) override { port_.setModemStatus(bits); }
  const Bytes& wire() const override { return port_.wire(); }
  void clearWire() override { port_.clearWire(); }

  std::size_t sent() const { return sent_; }

 private:
  kx::testing::FakeSerialPort& port_;
  std::size_t sent_ = 0;
};

std::vector<HostItem> makeItems() {
  std::vector<HostItem> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "PRODUTO %03d", i + 1);
    items.emplace_back(text, std::to_string(7890000 + i), 1, 1.25, '1');
  }
  return items;
}

// The trace-off figure, for the trace-on run that follows it.
std::optional<double> traceOffCpuPerCoupon;

void HundredItemCoupon(benchmark::State& state) {
  const bool trace = state.range(0) != 0;
  std::optional<kx::testing::ScopedEnv> stage;
  if (std::getenv("KX_STAGE_DIR") == nullptr) stage.emplace("KX_STAGE_DIR", KX_BENCH_STAGE_DIR);

  kx::testing::VirtualClock clock(1000, kMorning);
  kx::testing::FakeSerialPort com1(1);
  CountingLink link(com1);
  sim::Options options;
  options.dayOpen = true;
  sim::Simulator printer(link, options);

  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = std::string("[Procomp ECF-300x]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n") +
                      "GerarTrace=" + (trace ? "1" : "0") + "\r\n";
  setup.stagedFiles = {"ecfelginfs.d32"};
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  try {
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  kx::testing::ModuleHost host(checkout->path("ecfelginfs.d32"));
  if (!host.start("ImpressoraDeCupom") || host.send(DrvFISCAL_Abre) != 0) {
    state.SkipWithError("ecfelginfs.d32 did not open");
    return;
  }

  const std::vector<HostItem> items = makeItems();
  // One cash payment.
  const HostSale sale(kItems * 1.25, 0, {{1, 0, "DINHEIRO", kItems * 1.25}});
  double cpu = 0;
  double lineBytes = 0;
  double elapsedMs = 0;
  std::uint64_t charMicros = 0;
  for (auto _ : state) {
    clock.setWall(kMorning);  // many coupons, one morning: no reduction falls due
    const std::size_t sentBefore = com1.wire().size() + link.sent();
    const std::uint32_t startTick = clock.now();
    const double start = processSeconds();
    bool ok = host.send(DrvFISCAL_AbreCupom) == 0;
    for (const HostItem& item : items) {
      ok = ok && host.send(DrvFISCAL_VendeItem, param(&item.record)) == 0;
    }
    ok = ok && host.send(DrvFISCAL_FechaCupom, param(sale.record())) == 0;
    cpu += processSeconds() - start;
    elapsedMs += clock.now() - startTick;
    lineBytes += static_cast<double>(com1.wire().size() + link.sent() - sentBefore);
    if (!ok) {
      state.SkipWithError("the coupon failed");
      break;
    }
    charMicros = com1.charMicros();
    com1.clearWire();
  }
  host.send(DrvFISCAL_Fecha);
  host.finish();

  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  const double cpuMs = cpu / n * 1e3;
  const double lineMs = lineBytes / n * static_cast<double>(charMicros) / 1e3;
  state.counters["cpu_ms"] = cpuMs;
  state.counters["line_ms"] = lineMs;
  state.counters["elapsed_ms"] = elapsedMs / n;
  state.counters["cpu_share_pct"] = cpuMs / lineMs * 100;
  if (!trace) {
    traceOffCpuPerCoupon = cpuMs;
  } else if (traceOffCpuPerCoupon) {
    state.counters["vs_trace_off"] = cpuMs / *traceOffCpuPerCoupon;
  }
}
BENCHMARK(HundredItemCoupon)
    ->ArgName("trace")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
BENCHMARK_MAIN();
