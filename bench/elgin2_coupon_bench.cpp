// A 100-item coupon through ecfelgin2.d32 against the simulated Urano Logger
// II at 115200 baud in virtual time (the run and its counters:
// coupon_bench.h).
// Goals: cpu_share_pct at most 2 %, and with the trace on at most 1 %. Each
// item is one request and one reply; with the trace on each is one trace
// record (about two per item).
#include "coupon_bench.h"
#include "kx/testing/elgin_simulator.h"

namespace {

const bool registered = [] {
  kx::bench::CouponBench bench;
  bench.module = "ecfelgin2.d32";
  bench.section = "[ecfelgin2]\r\nPortaDeComunicacao=COM1:115200,E,8,1\r\n";
  bench.cashRegister = 0;  // modality 0: the printer's "Dinheiro"
  bench.makePrinter = [](kx::testing::SerialLink& link) {
    kx::testing::elgin::Options options;
    options.dayOpen = true;
    return std::make_shared<kx::testing::elgin::Simulator>(link, options);
  };
  kx::bench::RegisterCouponBench("HundredItemCoupon", bench);
  return true;
}();

}  // namespace
BENCHMARK_MAIN();
