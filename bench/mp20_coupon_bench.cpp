// A 100-item coupon through ecfmp20.d32 against the simulated Bematech
// MP-20 FI II at 19200 baud in virtual time (the run and its counters:
// coupon_bench.h). Goal: cpu_share_pct at most 1 %. The driver writes no
// trace, so both runs should agree.
#include "coupon_bench.h"
#include "kx/testing/bematech_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfmp20.d32";
  bench.section = "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\n";
  bench.cashRegister = 0;  // form 1, the printer's own cash
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::bematech::Options options;
    options.dialect = kx::testing::bematech::Mp20();
    options.dayOpen = true;
    return std::make_shared<kx::testing::bematech::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
