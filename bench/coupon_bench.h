// A 100-item coupon through a fiscal driver, loaded by the module host as the
// front-end loads it, against its printer's simulator in virtual time. Each
// driver's benchmark names its module, its profile section and how to make
// its simulator; the run is the same for all. Counters per coupon:
//   cpu_ms         processor time of the whole coupon (the driver, kxaux32,
//                  and also the simulated port and printer: an upper bound)
//   line_ms        the coupon's bytes, both ways, at the port's character time
//   elapsed_ms     virtual time from opening the coupon to its close; longer
//                  than line_ms because every read of the virtual clock moves
//                  it 1 ms, so it is not the measure
//   cpu_share_pct  cpu_ms against line_ms (the drivers' goal)
//   vs_trace_off   with the trace on: cpu_ms against the run with it off
//                  (run both variants together)
//   trace_writes   with the trace on: trace records per coupon
//   us_per_write   with the trace on: what each of them added to cpu_ms
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "kx/testing/serial_link.h"

namespace kx::bench {

struct CouponBench {
  std::string module;  // the staged file, "ecfpos4000.d32"
  // The module's profile section with its port, "[Section]\r\nKey=...\r\n";
  // the run adds the trace switch.
  std::string section;
  std::string traceKey = "GerarTrace";
  // The payment register the whole coupon is paid on, in cash.
  int cashRegister = 1;
  // Makes the printer on the port; it lives as long as the run.
  std::function<std::shared_ptr<void>(kx::testing::SerialLink&)> makePrinter;
};

// Registers the coupon as `name`, once with the trace off and once on (the
// argument named `traceName`).
void RegisterCouponBench(const char* name, CouponBench bench, const char* traceName = "trace");

}  // namespace kx::bench
