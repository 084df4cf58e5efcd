// A trace line costs an open, an append and a close of the day's file, like
// a plain append of the same bytes, plus formatting and encoding. Goal: at
// most 3x the plain append.
#include <benchmark/benchmark.h>

#include <string>

#include "kx/kxaux.h"
#include "kx/platform/file.h"
#include "kx/testing/temp_folder.h"

namespace {

namespace pf = kx::platform;

// A typical trace: a step of a store-server exchange.
constexpr const char* kText =
    "RFCMD_READ handle 12 bytes 4096 -> ok, 4096 bytes in 3 ms (seq 1234)";

// The state folder of the traces, removed with everything in it at exit.
const std::string& benchFolder() {
  static const kx::testing::TempFolder temp;
  static const std::string folder = [] {
    KXAUX_SetPath(PATH_STATE, temp.windows().c_str());
    return temp.windows();
  }();
  return folder;
}

void BM_TraceLine(benchmark::State& state) {
  benchFolder();
  KXAUX_PrintTrace("BENCH", kText);  // the day's file exists from here on
  for (auto _ : state) KXAUX_PrintTrace("BENCH", kText);
}
BENCHMARK(BM_TraceLine);

void BM_PlainAppend(benchmark::State& state) {
  const std::string path = benchFolder() + "plain.txt";
  // The bytes of one record: the prefix, the text and the record's framing.
  const std::string line = std::string("[10:00:00][BENCH] ") + kText + "\xFF\xFF\xFF\xFF";
  for (auto _ : state) {
    const pf::FileHandle file =
        pf::openFile(path.c_str(), pf::kAccessAppend, pf::kShareRead | pf::kShareWrite,
                     pf::Disposition::kOpenAlways);
    std::uint32_t written = 0;
    pf::writeFile(file, line.data(), static_cast<std::uint32_t>(line.size()), &written);
    pf::closeFile(file);
  }
}
BENCHMARK(BM_PlainAppend);

}  // namespace

BENCHMARK_MAIN();
