// Lookups in the fixed-record text tables against raw pread probes.
//
// Goals: a lookup by key in a 1,000,000-record table costs at most
// 2 x log2(n) record reads and at most 2x the time of the same number of raw
// pread calls; a product lookup by bar code over 100,000 products at most 2x
// the time of its raw probes. "reads" counts the reads the tables made per
// lookup (key probes and record reads); the Raw benchmarks make that many
// preads of the same sizes at random places of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kx/data/regfixo.h"
#include "kx/data/txtplu.h"
#include "kx/testing/temp_folder.h"

namespace {

using kx::data::REGFIXO;
using kx::data::TableEnv;
using kx::testing::TempFolder;

std::string zeros(long long value, int width) {
  std::string digits = std::to_string(value);
  return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

std::string header(const char* tag, int keyLength, long count) {
  return std::string(tag) + zeros(keyLength, 4) + zeros(count, 8) + "20261217100000\r\n";
}

// 1,000,000 records "<7-digit key><13 characters>", keys 2, 4, 6...
constexpr long kRecords = 1000000;
constexpr int kRecordLength = 22;

struct KeyTable {
  TempFolder folder;
  KeyTable() {
    std::ofstream out(folder.nativePath("tabela.txt"), std::ios::binary);
    out << header("TEST", 7, kRecords);
    for (long i = 1; i <= kRecords; ++i)
      out << zeros(i * 2, 7) << "NOME DO ITEM "
          << "\r\n";
  }
};

KeyTable& keyTable() {
  static KeyTable table;
  return table;
}

std::vector<std::string> randomKeys(long count, long step, int width, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> pick(1, count);
  std::vector<std::string> keys(4096);
  for (auto& key : keys) key = zeros(pick(random) * step, width);
  return keys;
}

void LookupByKey(benchmark::State& state) {
  KeyTable& table = keyTable();
  TableEnv env;
  REGFIXO t(env, {"TEST", "tabela.txt", 20});
  if (!t.Abre(table.folder.windows().c_str(), "", RFOPEN_READ)) {
    state.SkipWithError("table did not open");
    return;
  }
  const auto keys = randomKeys(kRecords, 2, 7, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    if (!t.Le(keys[i++ % keys.size()].c_str())) state.SkipWithError("key not found");
  }
  const double reads =
      static_cast<double>(env.recordReads) / static_cast<double>(state.iterations());
  state.counters["reads"] = reads;
  state.counters["limit"] = 2 * std::log2(static_cast<double>(kRecords));
}
BENCHMARK(LookupByKey);

// The same number of reads as a lookup, as plain preads of a key's length
// at random record starts of the same file.
void RawProbes(benchmark::State& state, const std::string& file, long records, int recordLength,
               int headerLength, int probes, int bytes) {
  const int fd = open(file.c_str(), O_RDONLY);
  std::mt19937 random(2);
  std::uniform_int_distribution<long> pick(0, records - 1);
  std::vector<off_t> offsets(8192);
  for (auto& o : offsets) o = headerLength + pick(random) * static_cast<off_t>(recordLength);
  char buffer[256];
  std::size_t i = 0;
  for (auto _ : state) {
    for (int p = 0; p < probes; ++p) {
      benchmark::DoNotOptimize(
          pread(fd, buffer, static_cast<std::size_t>(bytes), offsets[i++ % offsets.size()]));
    }
  }
  close(fd);
  state.counters["reads"] = probes;
}

void RawProbesLikeLookupByKey(benchmark::State& state) {
  RawProbes(state, keyTable().folder.nativePath("tabela.txt"), kRecords, kRecordLength, 32,
            static_cast<int>(state.range(0)), 7);
}
// A lookup makes about log2(n) + 1 reads: 20 for 1,000,000 records.
BENCHMARK(RawProbesLikeLookupByKey)->Arg(20);

// 100,000 products with bar codes, special prices and promotions.
constexpr long kProducts = 100000;

struct ProductTables {
  TempFolder folder;
  ProductTables() {
    std::ofstream base(folder.nativePath("plubase.txt"), std::ios::binary);
    base << header("PLUB", 7, kProducts);
    std::string line(194, '0');
    for (long i = 1; i <= kProducts; ++i) {
      line.replace(0, 7, zeros(i, 7));
      line.replace(7, 13, zeros(7890000000000 + i * 7, 13));
      base << line << "\r\n";
    }
    // plu01.txt sorted by EAN: EANs grow with the code here.
    std::ofstream ean(folder.nativePath("plu01.txt"), std::ios::binary);
    ean << header("PLU1", 13, kProducts);
    for (long i = 1; i <= kProducts; ++i)
      ean << zeros(7890000000000 + i * 7, 13) << zeros(i, 7) << "\r\n";
    std::ofstream special(folder.nativePath("plu03.txt"), std::ios::binary);
    special << header("PLU3", 7, kProducts / 2);
    for (long i = 2; i <= kProducts; i += 2)
      special << zeros(i, 7) << std::string(50, '1') << "\r\n";
    std::ofstream promotion(folder.nativePath("plu04.txt"), std::ios::binary);
    promotion << header("PLU4", 7, kProducts / 4);
    for (long i = 4; i <= kProducts; i += 4) {
      promotion << zeros(i, 7) << zeros(100, 10) << "2026120120261231\r\n";
    }
  }
};

void ProductByBarCode(benchmark::State& state) {
  static ProductTables tables;
  TableEnv env;
  const bool byCode = false;
  kx::data::TXTPLU plu(env, byCode);
  if (!plu.Abre(tables.folder.windows().c_str(), "", RFOPEN_READ)) {
    state.SkipWithError("products did not open");
    return;
  }
  plu.setIndexNumber(kx::data::kPluByEan);
  std::vector<std::string> keys = randomKeys(kProducts, 1, 7, 3);
  for (auto& key : keys) key = zeros(7890000000000 + std::atol(key.c_str()) * 7, 13);
  REGPLU product;
  std::size_t i = 0;
  for (auto _ : state) {
    if (!plu.Le(keys[i++ % keys.size()].c_str())) state.SkipWithError("bar code not found");
    plu.Exporta(&product);
    benchmark::DoNotOptimize(product);
  }
  state.counters["reads"] =
      static_cast<double>(env.recordReads) / static_cast<double>(state.iterations());
}
BENCHMARK(ProductByBarCode);

void RawProbesLikeProductByBarCode(benchmark::State& state) {
  static TempFolder folder;
  static const std::string file = [] {
    std::ofstream out(folder.nativePath("plubase.txt"), std::ios::binary);
    out << header("PLUB", 7, kProducts);
    const std::string line(194, '0');
    for (long i = 0; i < kProducts; ++i) out << line << "\r\n";
    return folder.nativePath("plubase.txt");
  }();
  RawProbes(state, file, kProducts, 196, 32, static_cast<int>(state.range(0)), 13);
}
BENCHMARK(RawProbesLikeProductByBarCode)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
