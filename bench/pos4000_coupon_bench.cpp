// A 100-item coupon through ecfpos4000.d32 against the simulated POS-4000 at 9600 baud in virtual
// time (the run and its counters: coupon_bench.h).
// Goals: cpu_share_pct at most 1 %; with the trace on, vs_trace_off at most
// 1.1. With the trace on the driver writes about eight trace records per
// item, and each record opens, appends to and closes the day's trace file,
// so that a crash loses at most one line: that file work, not the driver, is
// what vs_trace_off shows.
#include "coupon_bench.h"
#include "kx/testing/pos4000_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfpos4000.d32";
  bench.section = "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\n";
  bench.cashRegister = 1;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::pos4000::Options options;
    options.dayOpen = true;
    return std::make_shared<kx::testing::pos4000::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
