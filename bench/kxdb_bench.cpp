// kxdb32 against SQLite on the same product table.
//
// A seeded generator writes pdvcprod-like records (codes 30 % with leading
// zeros, EAN-13s 10 % empty, descriptions 5 % repeated) into a kxdb32 table
// with three indexes (code, EAN, description) and into SQLite, whose text
// columns order by the same key orders (collations), once with 1 KB pages and
// kxdb32's cache budget ("budget"), once with its defaults ("defaults").
//
// Goals, kxdb32 / SQLite time in one run (budget / defaults): exact reads by
// code and by EAN, hits and misses, 1.0 / 2; a locate plus 20 next steps and
// a full ordered walk, 1.5 / 3; the random inserts into three indexes (SQLite
// in one transaction) 2 / 10; bytes on disk 2. KX_BENCH_RECORDS sets the
// record count (default 1,000,000).
//
// Every kind of answer timed here is also checked against SQLite's once
// (BM_CrossCheck: mismatches must be 0), the index pages a lookup reads
// first and when repeated are counted (BM_KxdbPageReads), and DBASE_Copia of
// the whole set is timed against cp, and against cp then sync (DBASE_Copia
// flushes its copies before it puts them in place): goal at least 0.8x.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "keys.h"
#include "kx/kxdb.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/temp_folder.h"
#include "text_order.h"

namespace {

constexpr std::size_t kRecord = 1 + 14 + 14 + 41 + 4;  // X, CODIGO, EAN, DESCRICAO, PRECO

struct Product {
  std::string code, ean, description;
  std::int32_t price;
};

std::size_t recordCount() {
  const char* text = std::getenv("KX_BENCH_RECORDS");
  return text != nullptr ? std::strtoul(text, nullptr, 10) : 1000000;
}

std::vector<Product> generate(std::size_t n) {
  std::mt19937 random(20261217);
  std::vector<Product> products;
  std::vector<std::string> pool;
  for (std::size_t i = 0; i < n; ++i) {
    Product p;
    std::string digits = std::to_string(i * 7919 % (n * 10) + 1);
    p.code = random() % 10 < 3 ? "000" + digits : digits;
    if (random() % 10 != 0) {
      p.ean = "789" + std::to_string(1000000000ull + i * 104729 % 8999999999ull);
    }
    if (!pool.empty() && random() % 20 == 0) {
      p.description = pool[random() % pool.size()];
    } else {
      p.description = "PRODUTO " + std::to_string(random() % 1000000) + " UN";
      if (pool.size() < 1000) pool.push_back(p.description);
    }
    p.price = static_cast<std::int32_t>(random() % 100000);
    products.push_back(p);
  }
  return products;
}

CAMPO field(const char* name, std::uint16_t type, std::uint16_t length) {
  CAMPO f{};
  std::strncpy(f.nome, name, sizeof f.nome - 1);
  f.tipo = type;
  f.tamanho = length;
  return f;
}

std::vector<std::uint8_t> encode(const Product& p) {
  std::vector<std::uint8_t> r(kRecord, 0);
  std::memcpy(r.data() + 1, p.code.data(), p.code.size());
  std::memcpy(r.data() + 15, p.ean.data(), p.ean.size());
  std::memcpy(r.data() + 29, p.description.data(), p.description.size());
  std::memcpy(r.data() + 70, &p.price, 4);
  return r;
}

int textCollation(void*, int a, const void* x, int b, const void* y) {
  return kx::kxdb::compareText1252(static_cast<const std::uint8_t*>(x), static_cast<std::size_t>(a),
                                   static_cast<const std::uint8_t*>(y),
                                   static_cast<std::size_t>(b));
}

// The tables, made once for the whole run.
struct Data {
  kx::testing::TempFolder folder;
  std::vector<Product> products;
  CONEXAO db = 0;
  sqlite3* budget = nullptr;
  sqlite3* defaults = nullptr;
  double kxdbInsertSeconds = 0, budgetInsertSeconds = 0, defaultsInsertSeconds = 0;

  Data() : products(generate(recordCount())) {
    DBASE_Conecta(&db, folder.windows().c_str());
    CAMPO fields[] = {field("X", TC_INT8, 1), field("CODIGO", TC_TEXTO, 14),
                      field("EAN", TC_TEXTO, 14), field("DESCRICAO", TC_TEXTO, 41),
                      field("PRECO", TC_INT32, 4)};
    ESTRUTURA s{5, fields};
    DBASE_Cria(db, "pdvcprod", &s, 0x02);
    DBASE_AssociaIndiceId(db, "prodcod", 1, DB_CRIA_INDICE);
    DBASE_AssociaIndiceId(db, "prodean", 2, DB_CRIA_INDICE);
    DBASE_AssociaIndiceId(db, "proddesc", 3, DB_CRIA_INDICE | DB_DUPLICADAS);
    double start = processSeconds();
    for (const Product& p : products) {
      std::vector<std::uint8_t> r = encode(p);
      DBASE_Insere(db, r.data());
    }
    DBASE_Flush(db);
    kxdbInsertSeconds = processSeconds() - start;
    budget = openSqlite("budget.db", true, &budgetInsertSeconds);
    defaults = openSqlite("defaults.db", false, &defaultsInsertSeconds);
  }
  ~Data() {
    DBASE_Desconecta(db);
    sqlite3_close(budget);
    sqlite3_close(defaults);
  }

  sqlite3* openSqlite(const char* name, bool smallBudget, double* insertSeconds) {
    sqlite3* s = nullptr;
    sqlite3_open(folder.nativePath(name).c_str(), &s);
    sqlite3_create_collation(s, "KX", SQLITE_UTF8, nullptr, textCollation);
    if (smallBudget) {
      // 1 KB pages; three indexes of nine cached pages each, as kxdb32 keeps.
      sqlite3_exec(s, "PRAGMA page_size=1024; PRAGMA cache_size=27;", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(s,
                 "CREATE TABLE p(code TEXT COLLATE KX, ean TEXT COLLATE KX, "
                 "description TEXT COLLATE KX, price INTEGER);"
                 "CREATE UNIQUE INDEX pc ON p(code);"
                 "CREATE INDEX pe ON p(ean);"
                 "CREATE INDEX pd ON p(description);",
                 nullptr, nullptr, nullptr);
    double start = processSeconds();
    sqlite3_exec(s, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(s, "INSERT INTO p VALUES(?,?,?,?)", -1, &insert, nullptr);
    for (const Product& p : products) {
      sqlite3_bind_text(insert, 1, p.code.c_str(), -1, SQLITE_STATIC);
      if (p.ean.empty()) {
        sqlite3_bind_null(insert, 2);
      } else {
        sqlite3_bind_text(insert, 2, p.ean.c_str(), -1, SQLITE_STATIC);
      }
      sqlite3_bind_text(insert, 3, p.description.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 4, p.price);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    *insertSeconds = processSeconds() - start;
    return s;
  }

  std::uintmax_t kxdbBytes() const {
    std::uintmax_t total = 0;
    for (const char* f : {"pdvcprod.dat", "prodcod.idx", "prodean.idx", "proddesc.idx"}) {
      total += std::filesystem::file_size(folder.nativePath(f));
    }
    return total;
  }
};

Data& data() {
  static Data instance;
  return instance;
}

// Keys asked for: hits from the table, misses that are not in it.
std::string probe(std::size_t i, bool hit, bool byEan) {
  const Product& p = data().products[i * 2654435761u % data().products.size()];
  if (hit) return byEan ? (p.ean.empty() ? "7890000000000" : p.ean) : p.code;
  return byEan ? "1" + std::to_string(i) : "X" + std::to_string(i);
}

void BM_KxdbExact(benchmark::State& state) {
  const bool byEan = state.range(0) != 0, hit = state.range(1) != 0;
  Data& d = data();
  DBASE_IndiceAtualId(d.db, byEan ? 2 : 1);
  std::vector<std::uint8_t> record(kRecord);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    std::string key = probe(i++, hit, byEan);
    found += DBASE_Le(d.db, key.c_str(), record.data()) == DB_OK;
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
}

void sqliteExact(benchmark::State& state, sqlite3* s) {
  const bool byEan = state.range(0) != 0, hit = state.range(1) != 0;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(s, byEan ? "SELECT * FROM p WHERE ean=?" : "SELECT * FROM p WHERE code=?", -1,
                     &q, nullptr);
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    std::string key = probe(i++, hit, byEan);
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    found += sqlite3_step(q) == SQLITE_ROW;
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
}
void BM_SqliteBudgetExact(benchmark::State& state) { sqliteExact(state, data().budget); }
void BM_SqliteDefaultsExact(benchmark::State& state) { sqliteExact(state, data().defaults); }

void BM_KxdbLocateAnd20Next(benchmark::State& state) {
  Data& d = data();
  DBASE_IndiceAtualId(d.db, 3);
  std::vector<std::uint8_t> record(kRecord);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& key = d.products[i++ * 2654435761u % d.products.size()].description;
    DBASE_Localiza(d.db, key.c_str(), record.data());
    for (int n = 0; n < 20; ++n) DBASE_Proximo(d.db, record.data());
  }
}

void sqliteLocate(benchmark::State& state, sqlite3* s) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(s, "SELECT * FROM p WHERE description>=? ORDER BY description LIMIT 21", -1,
                     &q, nullptr);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& key =
        data().products[i++ * 2654435761u % data().products.size()].description;
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) {
    }
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
}
void BM_SqliteBudgetLocateAnd20Next(benchmark::State& state) { sqliteLocate(state, data().budget); }
void BM_SqliteDefaultsLocateAnd20Next(benchmark::State& state) {
  sqliteLocate(state, data().defaults);
}

void BM_KxdbOrderedWalk(benchmark::State& state) {
  Data& d = data();
  DBASE_IndiceAtualId(d.db, 1);
  std::vector<std::uint8_t> record(kRecord);
  for (auto _ : state) {
    std::size_t n = 0;
    for (int r = DBASE_Primeiro(d.db, record.data()); r == DB_OK;
         r = DBASE_Proximo(d.db, record.data()))
      ++n;
    benchmark::DoNotOptimize(n);
  }
}

void sqliteWalk(benchmark::State& state, sqlite3* s) {
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(s, "SELECT * FROM p ORDER BY code", -1, &q, nullptr);
  for (auto _ : state) {
    std::size_t n = 0;
    while (sqlite3_step(q) == SQLITE_ROW) ++n;
    sqlite3_reset(q);
    benchmark::DoNotOptimize(n);
  }
  sqlite3_finalize(q);
}
void BM_SqliteBudgetOrderedWalk(benchmark::State& state) { sqliteWalk(state, data().budget); }
void BM_SqliteDefaultsOrderedWalk(benchmark::State& state) { sqliteWalk(state, data().defaults); }

// The inserts made while the tables were built, and the bytes they take.
void BM_InsertsAndBytes(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
  }
  state.counters["kxdb_insert_s"] = d.kxdbInsertSeconds;
  state.counters["sqlite_budget_insert_s"] = d.budgetInsertSeconds;
  state.counters["sqlite_defaults_insert_s"] = d.defaultsInsertSeconds;
  state.counters["kxdb_bytes"] = static_cast<double>(d.kxdbBytes());
  state.counters["sqlite_bytes"] =
      static_cast<double>(std::filesystem::file_size(d.folder.nativePath("defaults.db")));
}

// ---- answers checked against SQLite ----

std::string fieldText(const std::uint8_t* at, std::size_t width) {
  return std::string(reinterpret_cast<const char*>(at),
                     strnlen(reinterpret_cast<const char*>(at), width));
}

Product productOf(const std::vector<std::uint8_t>& r) {
  Product p;
  p.code = fieldText(r.data() + 1, 14);
  p.ean = fieldText(r.data() + 15, 14);
  p.description = fieldText(r.data() + 29, 41);
  std::memcpy(&p.price, r.data() + 70, 4);
  return p;
}

std::string columnText(sqlite3_stmt* q, int column) {
  const unsigned char* text = sqlite3_column_text(q, column);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

Product productOf(sqlite3_stmt* q) {
  return {columnText(q, 0), columnText(q, 1), columnText(q, 2), sqlite3_column_int(q, 3)};
}

bool same(const Product& a, const Product& b) {
  return a.code == b.code && a.ean == b.ean && a.description == b.description && a.price == b.price;
}

// Exact reads, hits and misses by code and by EAN: the same found flag and
// the same record.
std::size_t exactMismatches(Data& d, std::size_t probes) {
  std::size_t wrong = 0;
  std::vector<std::uint8_t> record(kRecord);
  for (const bool byEan : {false, true}) {
    DBASE_IndiceAtualId(d.db, byEan ? 2 : 1);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(d.defaults,
                       byEan ? "SELECT code,ean,description,price FROM p WHERE ean=?"
                             : "SELECT code,ean,description,price FROM p WHERE code=?",
                       -1, &q, nullptr);
    for (const bool hit : {false, true}) {
      for (std::size_t i = 0; i < probes; ++i) {
        const std::string key = probe(i, hit, byEan);
        const bool ours = DBASE_Le(d.db, key.c_str(), record.data()) == DB_OK;
        sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        const bool theirs = sqlite3_step(q) == SQLITE_ROW;
        if (ours != theirs || (ours && !same(productOf(record), productOf(q)))) {
          if (wrong++ == 0) {
            std::fprintf(stderr, "exact %s '%s': kxdb32 %s '%s', SQLite %s '%s'\n",
                         byEan ? "EAN" : "code", key.c_str(), ours ? "found" : "missed",
                         productOf(record).code.c_str(), theirs ? "found" : "missed",
                         theirs ? columnText(q, 0).c_str() : "");
          }
        }
        sqlite3_reset(q);
      }
    }
    sqlite3_finalize(q);
  }
  return wrong;
}

// A locate plus 20 steps: the same 21 descriptions (records of equal
// descriptions may come in another order).
std::size_t locateMismatches(Data& d, std::size_t probes) {
  std::size_t wrong = 0;
  std::vector<std::uint8_t> record(kRecord);
  DBASE_IndiceAtualId(d.db, 3);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.defaults,
                     "SELECT code,ean,description,price FROM p WHERE description>=? "
                     "ORDER BY description LIMIT 21",
                     -1, &q, nullptr);
  for (std::size_t i = 0; i < probes; ++i) {
    const std::string& key = d.products[i * 2654435761u % d.products.size()].description;
    std::vector<std::string> ours, theirs;
    for (int r = DBASE_Localiza(d.db, key.c_str(), record.data()); r == DB_OK && ours.size() < 21;
         r = DBASE_Proximo(d.db, record.data())) {
      ours.push_back(productOf(record).description);
    }
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(q) == SQLITE_ROW) theirs.push_back(columnText(q, 2));
    sqlite3_reset(q);
    if (ours != theirs && wrong++ == 0) {
      std::fprintf(stderr, "locate '%s': kxdb32 %zu rows from '%s', SQLite %zu from '%s'\n",
                   key.c_str(), ours.size(), ours.empty() ? "" : ours[0].c_str(), theirs.size(),
                   theirs.empty() ? "" : theirs[0].c_str());
      for (std::size_t n = 0; n < ours.size() || n < theirs.size(); ++n) {
        std::fprintf(stderr, "  %-20s %s\n", n < ours.size() ? ours[n].c_str() : "-",
                     n < theirs.size() ? theirs[n].c_str() : "-");
      }
    }
  }
  sqlite3_finalize(q);
  return wrong;
}

// The full walk by code: record for record the same.
std::size_t walkMismatches(Data& d, std::size_t* walked) {
  std::size_t wrong = 0;
  std::vector<std::uint8_t> record(kRecord);
  DBASE_IndiceAtualId(d.db, 1);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.defaults, "SELECT code,ean,description,price FROM p ORDER BY code", -1, &q,
                     nullptr);
  int r = DBASE_Primeiro(d.db, record.data());
  int s = sqlite3_step(q);
  *walked = 0;
  for (; r == DB_OK && s == SQLITE_ROW;
       r = DBASE_Proximo(d.db, record.data()), s = sqlite3_step(q)) {
    if (!same(productOf(record), productOf(q)) && wrong++ == 0) {
      std::fprintf(stderr, "walk step %zu: kxdb32 '%s', SQLite '%s'\n", *walked,
                   productOf(record).code.c_str(), columnText(q, 0).c_str());
    }
    ++*walked;
  }
  if ((r == DB_OK) != (s == SQLITE_ROW)) ++wrong;  // one ended first
  sqlite3_finalize(q);
  return wrong;
}

void BM_CrossCheck(benchmark::State& state) {
  Data& d = data();
  std::size_t exact = 0, locate = 0, walk = 0, walked = 0;
  for (auto _ : state) {
    exact = exactMismatches(d, 20000);
    locate = locateMismatches(d, 2000);
    walk = walkMismatches(d, &walked);
  }
  state.counters["exact_mismatches"] = static_cast<double>(exact);
  state.counters["locate_mismatches"] = static_cast<double>(locate);
  state.counters["walk_mismatches"] = static_cast<double>(walk);
  state.counters["walked"] = static_cast<double>(walked);
  if (exact + locate + walk != 0) state.SkipWithError("kxdb32 and SQLite disagree");
}

// ---- page reads ----

// Index pages (1 KB reads) a lookup by code reads the first time and when
// repeated at once; the repeat should read its record and no page.
void BM_KxdbPageReads(benchmark::State& state) {
  Data& d = data();
  DBASE_IndiceAtualId(d.db, 1);
  std::vector<std::uint8_t> record(kRecord);
  constexpr std::uint32_t kPage = 1024;
  std::size_t lookups = 0;
  double first = 0, repeatPages = 0, repeatReads = 0;
  for (auto _ : state) {
    const std::string key = probe(lookups++, true, false);
    {
      kx::testing::FileFaults counter;
      DBASE_Le(d.db, key.c_str(), record.data());
      first += counter.reads(kPage);
    }
    kx::testing::FileFaults counter;
    DBASE_Le(d.db, key.c_str(), record.data());
    repeatPages += counter.reads(kPage);
    repeatReads += counter.reads();
  }
  const auto n = static_cast<double>(lookups);
  state.counters["first_page_reads"] = first / n;
  state.counters["repeat_page_reads"] = repeatPages / n;
  state.counters["repeat_file_reads"] = repeatReads / n;
}

// ---- DBASE_Copia against cp ----

const char* const kSetFiles[] = {"pdvcprod.dat", "prodcod.idx", "prodean.idx", "proddesc.idx"};

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_KxdbCopia(benchmark::State& state) {
  Data& d = data();
  d.folder.makeFolder("copia");
  const std::string target = d.folder.windows() + "copia\\";
  for (auto _ : state) {
    const double start = wallSeconds();
    if (DBASE_Copia(d.db, target.c_str(), nullptr, nullptr) != DB_OK) {
      state.SkipWithError("DBASE_Copia failed");
    }
    state.SetIterationTime(wallSeconds() - start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.kxdbBytes()));
}

void copyByShell(benchmark::State& state, bool sync) {
  Data& d = data();
  d.folder.makeFolder("cp");
  std::string copy = "/bin/cp", flush = " && /bin/sync";
  for (const char* f : kSetFiles) {
    copy += " '" + d.folder.nativePath(f) + "'";
    flush += " '" + d.folder.nativePath(std::string("cp/") + f) + "'";
  }
  copy += " '" + d.folder.nativePath("cp") + "/'";
  const std::string command = sync ? copy + flush : copy;
  for (auto _ : state) {
    const double start = wallSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    state.SetIterationTime(wallSeconds() - start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.kxdbBytes()));
}
void BM_Cp(benchmark::State& state) { copyByShell(state, false); }
void BM_CpThenSync(benchmark::State& state) { copyByShell(state, true); }

}  // namespace

BENCHMARK(BM_KxdbExact)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_SqliteBudgetExact)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_SqliteDefaultsExact)->ArgsProduct({{0, 1}, {0, 1}});
BENCHMARK(BM_KxdbLocateAnd20Next);
BENCHMARK(BM_SqliteBudgetLocateAnd20Next);
BENCHMARK(BM_SqliteDefaultsLocateAnd20Next);
BENCHMARK(BM_KxdbOrderedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteBudgetOrderedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteDefaultsOrderedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertsAndBytes)->Iterations(1);
BENCHMARK(BM_KxdbPageReads)->Iterations(2000);
BENCHMARK(BM_CrossCheck)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KxdbCopia)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpThenSync)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
