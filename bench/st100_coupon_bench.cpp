// A 100-item coupon through ecfst100.d32 against the simulated Sweda IF ST100 at 57600 baud in
// virtual time (the run and its counters: coupon_bench.h), and the expansion of a 2096-byte
// compressed reply body against its wire time at that speed. Goal, with the trace off and on
// alike: cpu_share_pct at most 1 %.
#include <chrono>

#include "coupon_bench.h"
#include "kx/ecfst100/link.h"
#include "kx/testing/sweda_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfst100.d32";
  bench.section = "[SwedaST100]\r\nPortaDeComunicacao=COM1:57600,N,8,1\r\n";
  bench.cashRegister = 0;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::sweda::Options options;
    options.dayOpen = true;
    // The items come with tax code '1' and no rate of their own.
    options.rates = {0, 1800};
    return std::make_shared<kx::testing::sweda::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench, "trace");
  return true;
}();

// A reply of 2096 bytes as the printer compresses it: runs of blanks and
// zeros between short fields, as the register blocks are.
kx::ecfst100::Bytes CompressedBody() {
  kx::ecfst100::Bytes packed;
  std::size_t expanded = 0;
  for (int field = 0; expanded + 26 <= kx::ecfst100::kReplyMax; ++field) {
    const std::uint8_t fill = field % 2 == 0 ? '0' : ' ';
    for (const char c : std::string("12345")) packed.push_back(static_cast<std::uint8_t>(c));
    packed.push_back(fill);
    packed.push_back(kx::ecfst100::kEsc);
    packed.push_back(static_cast<std::uint8_t>(kx::ecfst100::kRunBase + 20));
    expanded += 5 + 21;
  }
  for (; expanded < kx::ecfst100::kReplyMax; ++expanded) packed.push_back('9');
  return packed;
}

void CompressedReplyBody(benchmark::State& state) {
  const kx::ecfst100::Bytes packed = CompressedBody();
  std::size_t size = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    kx::ecfst100::BodyDecoder decoder;
    for (const std::uint8_t b : packed) decoder.feed(b);
    size = decoder.body.size();
    benchmark::DoNotOptimize(decoder.body.data());
  }
  const double cpuMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  // Ten bits a character at 57600 baud.
  const double lineMs = static_cast<double>(packed.size() + 3) * 10.0 / 57.6;
  state.counters["expanded"] = static_cast<double>(size);
  state.counters["cpu_ms"] = cpuMs;
  state.counters["line_ms"] = lineMs;
  state.counters["cpu_share_pct"] = 100.0 * cpuMs / lineMs;
}
BENCHMARK(CompressedReplyBody);

}  // namespace
BENCHMARK_MAIN();
