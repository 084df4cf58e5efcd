// Goal: formatting an amount costs at most twice a plain snprintf of the same
// value (the display text and the zero-padded field both).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

#include "kx/kxaux.h"

namespace {

// Amounts as a checkout sees them: cents, totals, a few large ones.
constexpr std::array<double, 8> kAmounts = {0.99,  12.5,      1234.56, 7.9996,
                                            -45.3, 100000.01, 3.14159, 98765432.1};

void BM_Snprintf(benchmark::State& state) {
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(out, sizeof(out), "%.2f", kAmounts[i++ % kAmounts.size()]);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Snprintf);

void BM_FormatDecimalDouble(benchmark::State& state) {
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    KXAUX_FormatDecimalDouble(out, kAmounts[i++ % kAmounts.size()], 2, 0);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_FormatDecimalDouble);

void BM_SnprintfField(benchmark::State& state) {
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    std::snprintf(out, sizeof(out), "%012.0f", kAmounts[i++ % kAmounts.size()] * 100);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SnprintfField);

void BM_DoubleParaStrZero(benchmark::State& state) {
  char out[64];
  std::size_t i = 0;
  for (auto _ : state) {
    KXAUX_DoubleParaStrZero(out, kAmounts[i++ % kAmounts.size()], 12, 2);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_DoubleParaStrZero);

}  // namespace

BENCHMARK_MAIN();
