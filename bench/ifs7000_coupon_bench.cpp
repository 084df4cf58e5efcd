// A 100-item coupon through ecfifs7000.d32 against the simulated Sweda IFS-7000 at 9600 baud in
// virtual time (the run and its counters: coupon_bench.h).
// Goal, with the trace off and on alike: cpu_share_pct at most 1 %.
#include "coupon_bench.h"
#include "kx/testing/ifs_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfifs7000.d32";
  bench.section = "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 0;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::ifs::Options options;
    options.dayOpen = true;
    return std::make_shared<kx::testing::ifs::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench, "trace");
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
