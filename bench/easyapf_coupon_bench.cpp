// A 100-item coupon through ecfeasyapf.d32 against the simulated Quattro Easy APF at 9600 baud in
// virtual time (the run and its counters: coupon_bench.h).
// Goal: cpu_share_pct at most 1 %. The driver keeps no trace, so its run with
// the trace switch on is the same coupon again.
#include "coupon_bench.h"
#include "kx/testing/ifs_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfeasyapf.d32";
  bench.section = "[Quattro V01.02]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\n";
  bench.cashRegister = 0;
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::ifs::Options options;
    options.personality = kx::testing::ifs::Personality::kQuattro;
    options.serial = "QT0012345";
    options.dayOpen = true;
    return std::make_shared<kx::testing::ifs::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench, "trace");
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
