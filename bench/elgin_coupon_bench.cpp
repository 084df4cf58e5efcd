// A 100-item coupon through ecfelginfs.d32 against the simulated Mecaf ECF-300x at 9600 baud in
// virtual time (the run and its counters: coupon_bench.h). Goal, with the trace off and on alike:
// cpu_share_pct at most 1 %.
#include "coupon_bench.h"
#include "kx/testing/mecaf_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfelginfs.d32";
  bench.section = "[Procomp ECF-300x]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 1;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::mecaf::Options options;
    options.dayOpen = true;
    return std::make_shared<kx::testing::mecaf::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
