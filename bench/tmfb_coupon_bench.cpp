// A 100-item coupon through ecftmfb.d32 against the simulated Epson FB at 38400 baud in virtual
// time (the run and its counters: coupon_bench.h).
// Goals: cpu_share_pct at most 1 %, with the trace off and with it on.
#include "coupon_bench.h"
#include "kx/testing/epson_fb_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecftmfb.d32";
  bench.section = "[ecftmfb]\r\nPortaDeComunicacao=COM1:38400,N,8,1\r\n";
  bench.cashRegister = 0;  // the cash method the printer holds
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::epson::Options options;
    options.dayOpen = true;
    options.methods[0] = {"DINHEIR0", true};
    return std::make_shared<kx::testing::epson::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
