// The generic and back-office log modules' speed goals, on the modules' own
// code in process:
//   - a record costs at most 2x a raw append of the same bytes (RawAppend
//     with the line's length against GenRecord and BoRecord);
//   - an oplogbo record with mirroring on costs at most 2.2x one without;
//   - a type 4 record costs one write call per file (counter
//     writes_per_file).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bo_module.h"
#include "gen_module.h"
#include "kx/oplog/record_fields.h"
#include "kx/platform/file.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/temp_folder.h"
#include "oplog_checkout.h"

namespace {

using kx::bench::LogCheckout;
namespace platform = kx::platform;

constexpr std::size_t kGenLine = 85;  // 83 characters and CR LF
constexpr std::size_t kBoLine = 102;  // 100 characters and CR LF

LogCheckout genCheckout(const std::string& settings) {
  return LogCheckout(std::make_unique<kx::oplog::genlog::GenLogModule>(), "LogTerminal", settings);
}
LogCheckout boCheckout(const std::string& settings) {
  return LogCheckout(std::make_unique<kx::oplog::bolog::BoLogModule>(), "LogTerminalKXLOJA",
                     settings);
}

// The same bytes a record's line is, appended at the end of a file with the
// platform's own calls and nothing else.
void RawAppend(benchmark::State& state) {
  kx::testing::TempFolder folder;
  const std::string path = folder.nativePath("raw.log");
  const platform::FileHandle file = platform::openFile(
      path.c_str(), platform::kAccessRead | platform::kAccessWrite,
      platform::kShareRead | platform::kShareWrite, platform::Disposition::kOpenAlways);
  if (file == platform::kInvalidFile) state.SkipWithError("open failed");
  const std::string line(static_cast<std::size_t>(state.range(0)) - 2, '0');
  const std::string bytes = line + "\r\n";
  for (auto _ : state) {
    std::int64_t end = 0;
    std::uint32_t done = 0;
    if (!platform::seekFile(file, 0, 2, &end) ||
        !platform::writeFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done)) {
      state.SkipWithError("write failed");
    }
  }
  platform::closeFile(file);
}
BENCHMARK(RawAppend)->Arg(kGenLine)->Arg(kBoLine);

void Records(benchmark::State& state, LogCheckout& checkout) {
  if (!checkout.ok()) state.SkipWithError("open failed");
  auto record = kx::bench::oplogSaleRecord();
  for (auto _ : state) {
    if (checkout.send(DrvLOG_Grava, record.get()) != 0) state.SkipWithError("write failed");
  }
}

void GenRecord(benchmark::State& state) {
  LogCheckout checkout = genCheckout("");
  Records(state, checkout);
}
BENCHMARK(GenRecord);

void BoRecord(benchmark::State& state, const std::string& settings) {
  LogCheckout checkout = boCheckout(settings);
  Records(state, checkout);
}
BENCHMARK_CAPTURE(BoRecord, plain, "");
BENCHMARK_CAPTURE(BoRecord, mirrored, "Espelhar=1\r\n");

// Counts the write calls of type 4 records (two lines in oploggen, three in
// oplogbo, each file written once).
void TypeFourWrites(benchmark::State& state, LogCheckout (*make)(const std::string&),
                    const std::string& settings, double files) {
  LogCheckout checkout = make(settings);
  if (!checkout.ok()) state.SkipWithError("open failed");
  auto record = std::make_unique<REGLOG>();
  kx::oplog::setRecordInt(*record, 0, 4);
  kx::testing::FileFaults faults;
  for (auto _ : state) {
    if (checkout.send(DrvLOG_Grava, record.get()) != 0) state.SkipWithError("write failed");
  }
  state.counters["writes_per_file"] =
      static_cast<double>(faults.writes()) / (static_cast<double>(state.iterations()) * files);
}
BENCHMARK_CAPTURE(TypeFourWrites, gen, genCheckout, "", 1.0);
BENCHMARK_CAPTURE(TypeFourWrites, bo, boCheckout, "", 1.0);
BENCHMARK_CAPTURE(TypeFourWrites, bo_mirrored, boCheckout, "Espelhar=1\r\n", 2.0);

}  // namespace

BENCHMARK_MAIN();
