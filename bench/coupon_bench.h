// A 100-item coupon through a fiscal driver, loaded by the module host as the
// front-end loads it, against its printer's simulator in virtual time. Each
// driver's benchmark names its module, its profile section and how to make
// its simulator; the run is the same for all. After the coupons, a fresh
// simulator hears every byte the driver sent, at the same virtual ticks,
// alone: its processor time is the simulator's share of the run, which the
// driver's figure leaves out. Counters per coupon:
//   whole_cpu_ms     processor time of the whole coupon: the driver, kxaux32,
//                    the fake port and the simulated printer
//   simulator_cpu_ms the simulated printer's part of it, from the replay
//   cpu_ms           the driver's own: whole_cpu_ms less simulator_cpu_ms
//                    (with the fake port's queues, which stand for the
//                    system's serial driver)
//   line_ms          the coupon's bytes, both ways, at the port's character time
//   elapsed_ms       virtual time from opening the coupon to its close; longer
//                    than line_ms because every read of the virtual clock moves
//                    it 1 ms, so it is not the measure
//   cpu_share_pct    cpu_ms against line_ms (the drivers' goal)
//   vs_trace_off     with the trace on: cpu_ms against the run with it off
//                    (run both variants together)
//   trace_writes     with the trace on: trace records per coupon
//   us_per_write     with the trace on: what each of them added to cpu_ms
// The table's CPU column is the whole coupon's; the label says so.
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
