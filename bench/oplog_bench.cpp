// The standard log module's speed goals, on the module's own code in
// process:
//   - a record with mirroring on costs at most 2.2x a record written once;
//   - a scrambled record at most 2x a plain one;
//   - flushing after 10 records (which checks what they added) on a day file
//     of 100,000 lines at most 1.5x the same on a file of 100 lines;
//   - a transfer after one new record copies at most 1.05x the bytes appended
//     (counter copied_per_appended).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "oplog_checkout.h"
#include "std_module.h"

namespace {

using kx::oplog::stdlog::StdLogModule;

const std::string kLine = "0200000100000010071712261030000123000042000000099\r\n";

using kx::bench::LogCheckout;

// oplogstd's checkout, its day file maybe already holding sale lines.
class Checkout : public LogCheckout {
 public:
  explicit Checkout(const std::string& settings, std::size_t existingLines = 0)
      : LogCheckout(std::make_unique<StdLogModule>(), "LogTerminal01", settings, existingLines,
                    kLine) {}
};

std::unique_ptr<REGLOG> saleRecord() { return kx::bench::oplogSaleRecord(); }

void Record(benchmark::State& state, const std::string& settings) {
  Checkout checkout(settings);
  if (!checkout.ok()) state.SkipWithError("open failed");
  auto record = saleRecord();
  for (auto _ : state) {
    if (checkout.send(DrvLOG_Grava, record.get()) != 0) state.SkipWithError("write failed");
  }
}
BENCHMARK_CAPTURE(Record, plain, "");
BENCHMARK_CAPTURE(Record, mirrored, "Espelhar=1\r\n");
BENCHMARK_CAPTURE(Record, scrambled, "Criptografar=1\r\n");

void TenRecordsAndFlush(benchmark::State& state) {
  Checkout checkout("", static_cast<std::size_t>(state.range(0)));
  if (!checkout.ok()) state.SkipWithError("open failed");
  auto record = saleRecord();
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) checkout.send(DrvLOG_Grava, record.get());
    if (checkout.send(DrvLOG_Flush) != 0) state.SkipWithError("flush failed");
  }
}
BENCHMARK(TenRecordsAndFlush)->Arg(100)->Arg(100000);

void TransferAfterOneRecord(benchmark::State& state) {
  Checkout checkout("", static_cast<std::size_t>(state.range(0)));
  if (!checkout.ok()) state.SkipWithError("open failed");
  auto record = saleRecord();
  ESTADOLOG status{};
  checkout.send(DrvLOG_Transfere, &status);
  double appended = 0, copied = 0;
  for (auto _ : state) {
    const auto before = checkout.dayFileSize();
    const auto copyBefore = checkout.copySize();
    checkout.send(DrvLOG_Grava, record.get());
    checkout.send(DrvLOG_Transfere, &status);
    appended += static_cast<double>(checkout.dayFileSize() - before);
    copied += static_cast<double>(checkout.copySize() - copyBefore);
  }
  state.counters["copied_per_appended"] = appended > 0 ? copied / appended : 0;
}
BENCHMARK(TransferAfterOneRecord)->Arg(100)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
