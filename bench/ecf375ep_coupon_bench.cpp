// A 100-item coupon through ecf375ep.d32 against the simulated Dataregis printer at 9600 baud in
// virtual time (the run and its counters: coupon_bench.h). Goal: cpu_share_pct at most 1 %. Every
// command waits TimeOut (150 ms) before it goes, so the coupon's virtual time is far above its line
// time.
#include "coupon_bench.h"
#include "kx/testing/dataregis_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecf375ep.d32";
  bench.section = "[DataregisFiscal4]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 1;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::dataregis::Options options;
    options.dayOpen = true;
    return std::make_shared<kx::testing::dataregis::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
