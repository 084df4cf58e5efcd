// A 100-item coupon through ecffs345.d32 against the simulated Daruma FS-345 at 9600 baud in
// virtual time (the run and its counters: coupon_bench.h). Goal, with dumps off and on alike:
// cpu_share_pct at most 1 %. The line time counts the status polls of every idle wait: that is the
// wire time of this printer's protocol.
#include "coupon_bench.h"
#include "kx/testing/daruma_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecffs345.d32";
  bench.section = "[Daruma FS-345]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 1;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::daruma::Options options;
    options.dayOpen = true;
    options.busyMs = 5;
    return std::make_shared<kx::testing::daruma::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench, "dumps");
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
