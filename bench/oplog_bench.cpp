// The standard log module's speed goals, on the module's own code in
// process:
//   - a record with mirroring on costs at most 2.2x a record written once;
//   - a scrambled record at most 2x a plain one;
//   - flushing after 10 records (which checks what they added) on a day file
//     of 100,000 lines at most 1.5x the same on a file of 100 lines;
//   - a transfer after one new record copies at most 1.05x the bytes appended
//     (counter copied_per_appended).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "kx/kxaux/profile.h"
#include "kx/oplog/record_fields.h"
#include "kx/platform/clock.h"
#include "kx/testing/temp_folder.h"
#include "std_module.h"

namespace {

using kx::oplog::stdlog::StdLogModule;
using kx::testing::TempFolder;

const std::string kLine = "0200000100000010071712261030000123000042000000099\r\n";

std::unique_ptr<REGLOG> saleRecord() {
  auto r = std::make_unique<REGLOG>();
  std::memset(r.get(), 0, sizeof *r);
  kx::oplog::setRecordInt(*r, 0, 2);
  kx::oplog::setRecordText(*r, 61, "7891234", 17);
  kx::oplog::setRecordText(*r, 112, "42", 17);
  kx::oplog::setRecordDouble(*r, 204, 19.99);
  return r;
}

// A checkout with its setup file, the log folder, a second folder and the
// module, opened on driver id 1.
class Checkout {
 public:
  explicit Checkout(const std::string& settings, std::size_t existingLines = 0) {
    setup_.write("korvanix.ini", "[LogTerminal01]\r\n" + settings);
    KXAUX_SetPath(PATH_SETUP, setup_.windows().c_str());
    if (existingLines > 0) {
      char name[40];
      const kx::platform::CalendarTime now = kx::platform::localTime();
      std::snprintf(name, sizeof name, "%02u%02u%02u00.log", now.year % 100u, now.month + 0u,
                    now.day + 0u);
      logs_.makeFolder("caixa001");
      std::string lines;
      lines.reserve(existingLines * kLine.size());
      for (std::size_t i = 0; i < existingLines; ++i) lines += kLine;
      logs_.write(std::string("caixa001/") + name, lines);
      dayFile_ = logs_.nativePath(std::string("caixa001/") + name);
      copy_ = second_.nativePath(std::string("caixa001/") + name);
    }
    module_ = std::make_unique<StdLogModule>();
    module_->serve({1, DM_LOAD, 1, 0});
    const std::string logFolder = logs_.windows();
    const std::string secondFolder = second_.windows();
    ABRELOG block{};
    block.LogFolder = logFolder.c_str();
    block.TransferFolder = secondFolder.c_str();
    block.Register = 1;
    ok_ = module_->serve({1, DrvLOG_Abre, reinterpret_cast<DRVPARAM>(&block), 0}) == 0;
  }
  bool ok() const { return ok_; }
  std::int32_t send(std::uint32_t message, const void* block = nullptr) {
    return module_->serve({1, message, reinterpret_cast<DRVPARAM>(block), 0});
  }
  std::uintmax_t dayFileSize() const { return std::filesystem::file_size(dayFile_); }
  std::uintmax_t copySize() const {
    std::error_code e;
    const auto n = std::filesystem::file_size(copy_, e);
    return e ? 0 : n;
  }

 private:
  TempFolder setup_, logs_, second_;
  std::string dayFile_, copy_;
  std::unique_ptr<StdLogModule> module_;
  bool ok_ = false;
};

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
