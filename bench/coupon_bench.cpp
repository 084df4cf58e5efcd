#include "coupon_bench.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "bench_clock.h"
#include "kx/fiscal/messages.h"
#include "kx/fiscal/records.h"
#include "kx/platform/clock.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/fiscal_records.h"
#include "kx/testing/log_reader.h"
#include "kx/testing/module_host.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/virtual_clock.h"

namespace kx::bench {

namespace {

using kx::testing::Bytes;
using kx::testing::HostItem;
using kx::testing::HostSale;
using kx::testing::param;
using kx::testing::SerialLink;

constexpr int kItems = 100;
constexpr double kPrice = 1.25;
constexpr kx::platform::CalendarTime kMorning{2026, 12, 17, 10, 0, 0, 0, 4};
// The frame's trace file of the 17th.
constexpr const char* kTraceFile = "logerros\\trace.017";

// A byte that reached the printer, and the virtual tick it arrived at.
struct Heard {
  std::uint32_t tick;
  std::uint8_t byte;
};

// The fake port seen by the printer, counting what the printer sends back
// and keeping every byte the printer heard, for the replay.
class CountingLink final : public SerialLink {
 public:
  CountingLink(kx::testing::FakeSerialPort& port, const kx::testing::VirtualClock& clock)
      : port_(port), clock_(clock) {}
  unsigned comNumber() const override { return port_.comNumber(); }
  void onWire(WireHandler handler) override {
    port_.onWire([this, handler = std::move(handler)](std::uint8_t byte) {
      heard_.push_back({clock_.now(), byte});
      if (handler) handler(byte);
    });
  }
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
  const std::vector<Heard>& heard() const { return heard_; }
  // The printer is gone: nothing more reaches it.
  void detach() { port_.onWire(nullptr); }

 private:
  kx::testing::FakeSerialPort& port_;
  const kx::testing::VirtualClock& clock_;
  std::size_t sent_ = 0;
  std::vector<Heard> heard_;
};

// The printer's end on the replay: what the driver sent is played into it,
// and what it answers goes nowhere.
class ReplayLink final : public SerialLink {
 public:
  explicit ReplayLink(unsigned comNumber) : comNumber_(comNumber) {}
  unsigned comNumber() const override { return comNumber_; }
  void onWire(WireHandler handler) override { handler_ = std::move(handler); }
  void send(const Bytes& bytes, std::uint32_t) override { sent_ += bytes.size(); }
  void sendEndless(const Bytes&) override {}
  void stopSending() override {}
  bool hasModemLines() const override { return true; }
  const Bytes& wire() const override { return wire_; }
  void clearWire() override {}
  void hear(std::uint8_t byte) {
    if (handler_) handler_(byte);
  }
  std::size_t sent() const { return sent_; }

 private:
  unsigned comNumber_;
  WireHandler handler_;
  Bytes wire_;
  std::size_t sent_ = 0;
};

// The processor time the printer's simulator alone spends on the coupons:
// a fresh one hears every byte the driver sent, at the same virtual ticks
// (its timed replies fall due as they did), its replies going nowhere. Only
// the bytes from the first coupon's to `to` (the coupons) are timed.
// `*replies`: the bytes the simulator sent back meanwhile.
double simulatorSeconds(kx::testing::VirtualClock& clock, const CouponBench& bench,
                        const std::vector<Heard>& heard,
                        const std::vector<std::size_t>& couponStarts, std::size_t to,
                        std::size_t* replies) {
  if (heard.empty() || couponStarts.empty()) return 0;
  ReplayLink link(1);
  const std::shared_ptr<void> printer = bench.makePrinter(link);
  // The replay's ticks keep the run's distances, from a moment after it.
  const std::uint32_t shift = clock.now() + 1000 - heard.front().tick;
  std::size_t nextStart = 0;
  double seconds = 0;
  double start = 0;
  for (std::size_t i = 0; i < to; ++i) {
    if (nextStart < couponStarts.size() && i == couponStarts[nextStart]) {
      if (nextStart == 0) {
        start = processSeconds();
        *replies = link.sent();
      }
      clock.setWall(kMorning);
      ++nextStart;
    }
    const std::uint32_t due = heard[i].tick + shift;
    if (kx::platform::tickDiff(due, clock.now()) > 0) clock.advance(due - clock.now());
    link.hear(heard[i].byte);
  }
  if (nextStart > 0) seconds = processSeconds() - start;
  *replies = link.sent() - *replies;
  return seconds;
}

std::vector<HostItem> makeItems() {
  std::vector<HostItem> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "PRODUTO %03d", i + 1);
    items.emplace_back(text, std::to_string(7890000 + i), 1, kPrice, '1');
  }
  return items;
}

// The trace-off figure of each benchmark, for its trace-on run that follows.
std::map<std::string, double>& traceOffCpuPerCoupon() {
  static std::map<std::string, double> figures;
  return figures;
}

void HundredItemCoupon(benchmark::State& state, const std::string& name, const CouponBench& bench) {
  const bool trace = state.range(0) != 0;
  std::optional<kx::testing::ScopedEnv> stage;
  if (std::getenv("KX_STAGE_DIR") == nullptr) stage.emplace("KX_STAGE_DIR", KX_BENCH_STAGE_DIR);

  kx::testing::VirtualClock clock(1000, kMorning);
  kx::testing::FakeSerialPort com1(1);
  CountingLink link(com1, clock);
  const std::shared_ptr<void> printer = bench.makePrinter(link);

  kx::testing::CheckoutSetup setup;
  setup.korvanixIni = bench.section + bench.traceKey + "=" + (trace ? "1" : "0") + "\r\n";
  setup.stagedFiles = {bench.module};
  std::unique_ptr<kx::testing::CheckoutFixture> checkout;
  try {
    checkout = std::make_unique<kx::testing::CheckoutFixture>(setup);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  kx::testing::ModuleHost host(checkout->path(bench.module));
  if (!host.start("ImpressoraDeCupom") || host.send(DrvFISCAL_Abre) != 0) {
    state.SkipWithError((bench.module + " did not open").c_str());
    return;
  }

  const std::vector<HostItem> items = makeItems();
  const HostSale sale(kItems * kPrice, 0, {{bench.cashRegister, 0, "DINHEIRO", kItems * kPrice}});
  double cpu = 0;
  std::vector<std::size_t> couponStarts;
  std::size_t repliesBefore = 0;
  double lineBytes = 0;
  double elapsedMs = 0;
  std::uint64_t charMicros = 0;
  for (auto _ : state) {
    clock.setWall(kMorning);  // many coupons, one morning: no reduction falls due
    couponStarts.push_back(link.heard().size());
    if (couponStarts.size() == 1) repliesBefore = link.sent();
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
  const std::size_t couponsEnd = link.heard().size();
  const std::size_t replies = link.sent() - repliesBefore;
  host.send(DrvFISCAL_Fecha);
  host.finish();
  link.detach();

  // Every record starts with its "[time][tag]" line; a dump's rows follow it.
  double traceWrites = 0;
  if (trace) {
    const auto log = kx::testing::readLog(checkout->windowsPath(kTraceFile));
    for (const std::string& line : log.lines) traceWrites += !line.empty() && line[0] == '[';
  }

  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  const double wholeMs = cpu / n * 1e3;
  std::size_t replayedReplies = 0;
  const double simulatorMs =
      simulatorSeconds(clock, bench, link.heard(), couponStarts, couponsEnd, &replayedReplies) / n *
      1e3;
  // The replay answered as the run's printer did (100: every reply byte).
  state.counters["replay_replies_pct"] =
      replies > 0 ? 100.0 * static_cast<double>(replayedReplies) / static_cast<double>(replies) : 0;
  const double cpuMs = wholeMs - simulatorMs;
  const double lineMs = lineBytes / n * static_cast<double>(charMicros) / 1e3;
  state.SetLabel("cpu_ms: the driver's own (whole_cpu_ms less simulator_cpu_ms)");
  state.counters["whole_cpu_ms"] = wholeMs;
  state.counters["simulator_cpu_ms"] = simulatorMs;
  state.counters["cpu_ms"] = cpuMs;
  state.counters["line_ms"] = lineMs;
  state.counters["elapsed_ms"] = elapsedMs / n;
  state.counters["cpu_share_pct"] = cpuMs / lineMs * 100;
  if (!trace) {
    traceOffCpuPerCoupon()[name] = cpuMs;
    return;
  }
  // Also the day's opening before the first coupon: a few records more.
  const double writesPerCoupon = traceWrites / n;
  state.counters["trace_writes"] = writesPerCoupon;
  const auto off = traceOffCpuPerCoupon().find(name);
  if (off != traceOffCpuPerCoupon().end()) {
    state.counters["vs_trace_off"] = cpuMs / off->second;
    if (writesPerCoupon > 0) {
      state.counters["us_per_write"] = (cpuMs - off->second) * 1e3 / writesPerCoupon;
    }
  }
}

}  // namespace

void RegisterCouponBench(const char* name, CouponBench bench, const char* traceName) {
  const std::string key = name;
  benchmark::RegisterBenchmark(
      name, [key, bench](benchmark::State& state) { HundredItemCoupon(state, key, bench); })
      ->ArgName(traceName)
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->MeasureProcessCPUTime();
}

}  // namespace kx::bench
