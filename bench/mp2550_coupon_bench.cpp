// A 100-item coupon through ecfmp2550.d32 against the simulated Bematech
// MP-25/50 at 9600 baud in virtual time (the run and its counters:
// coupon_bench.h). Goals: cpu_share_pct at most 1 %, with the trace off and
// with it on.
#include "coupon_bench.h"
#include "kx/testing/bematech_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfmp2550.d32";
  bench.section = "[BematechFiscal3]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 1;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::bematech::Options options;
    options.dayOpen = true;  // movement today: the day check opens the day
    return std::make_shared<kx::testing::bematech::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
