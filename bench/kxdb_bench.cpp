// kxdb32 against SQLite on the same product table, on disk.
//
// A seeded generator writes pdvcprod-like records (codes 30 % with leading
// zeros, EAN-13s 10 % empty, descriptions 5 % repeated) into a kxdb32 table
// with three indexes (code, EAN, description) and into SQLite, whose text
// columns order by the same key orders (collations), once with 1 KB pages and
// kxdb32's cache budget ("budget"), once with its defaults ("defaults"); each
// SQLite file is also read through a second connection in exclusive locking
// mode ("budget_excl", "defaults_excl"), which keeps its cache between
// statements as kxdb32 keeps its pages.
//
// Every figure is wall time (waits count), taken in the same run with its
// anchor interleaved batch by batch, and printed with the ratio kxdb32 /
// anchor as a counter ("ratio_<anchor>"). The SQLite loops read every column
// of every row into a record buffer, as kxdb32 hands over the whole record;
// "EAN hits" probe only products that have an EAN. The files live on disk: a
// folder below the working folder, or below KX_BENCH_DISK_DIR, never tmpfs.
// KX_BENCH_RECORDS sets the record count (default 1,000,000).
//
// Goals (ratios kxdb32 / anchor):
//   bulk insert (kxdb32 opened denying others writing, as a loader does;
//   SQLite in one transaction, commit included)       <= 1.0 x SQLite
//   bytes on disk                                     <= 1.2 x SQLite defaults
//   exact reads of absent keys                        <= 1.0 x SQLite exclusive
//   DBASE_Copia                                       <= 1.1 x cp + sync
// and, as before, exact hits, a locate plus 20 next steps and a full ordered
// walk no slower than SQLite (ratio <= 1.0).
//
// Every kind of answer timed here is also checked against SQLite's once
// (BM_CrossCheck: mismatches must be 0), and the index pages a lookup reads
// first and when repeated are counted (BM_KxdbPageReads).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_disk.h"
#include "keys.h"
#include "kx/kxdb.h"
#include "kx/testing/file_faults.h"
#include "text_order.h"

namespace {

namespace fs = std::filesystem;
using kx::bench::wallSeconds;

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

constexpr const char* kSetFiles[] = {"pdvcprod.dat", "prodcod.idx", "prodean.idx", "proddesc.idx"};

// The SQLite side: one file, written through `writer`, read through it and
// through a second connection in exclusive locking mode.
struct SqliteSide {
  const char* name = "";
  sqlite3* writer = nullptr;
  sqlite3* exclusive = nullptr;
  sqlite3_stmt* insert = nullptr;
  double insertSeconds = 0;
};

sqlite3* openSqlite(const std::string& path, bool smallBudget, bool exclusive) {
  sqlite3* s = nullptr;
  sqlite3_open(path.c_str(), &s);
  sqlite3_create_collation(s, "KX", SQLITE_UTF8, nullptr, textCollation);
  if (smallBudget) {
    // 1 KB pages; three indexes of eight cached pages and a root each, as
    // kxdb32 keeps.
    sqlite3_exec(s, "PRAGMA page_size=1024; PRAGMA cache_size=27;", nullptr, nullptr, nullptr);
  }
  if (exclusive) sqlite3_exec(s, "PRAGMA locking_mode=EXCLUSIVE;", nullptr, nullptr, nullptr);
  return s;
}

void bindProduct(sqlite3_stmt* insert, const Product& p) {
  sqlite3_bind_text(insert, 1, p.code.c_str(), -1, SQLITE_STATIC);
  if (p.ean.empty()) {
    sqlite3_bind_null(insert, 2);
  } else {
    sqlite3_bind_text(insert, 2, p.ean.c_str(), -1, SQLITE_STATIC);
  }
  sqlite3_bind_text(insert, 3, p.description.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int(insert, 4, p.price);
}

// The tables, made once for the whole run; the inserts into kxdb32 and into
// each SQLite file alternate in slices of 5,000 records.
struct Data {
  kx::bench::DiskFolder folder{"kxdb"};
  std::vector<Product> products;
  CONEXAO db = 0;
  std::array<SqliteSide, 2> sqlite;
  double kxdbInsertSeconds = 0;

  SqliteSide& budget() { return sqlite[0]; }
  SqliteSide& defaults() { return sqlite[1]; }

  Data() : products(generate(recordCount())) {
    DBASE_Conecta(&db, folder.windows().c_str());
    CAMPO fields[] = {field("X", TC_INT8, 1), field("CODIGO", TC_TEXTO, 14),
                      field("EAN", TC_TEXTO, 14), field("DESCRICAO", TC_TEXTO, 41),
                      field("PRECO", TC_INT32, 4)};
    ESTRUTURA s{5, fields};
    DBASE_Cria(db, "pdvcprod", &s, 0x02);
    DBASE_Fecha(db);
    double start = wallSeconds();
    DBASE_Abre(db, "pdvcprod", 0x02 | DB_EXCLUSIVO);
    DBASE_AssociaIndiceId(db, "prodcod", 1, DB_CRIA_INDICE);
    DBASE_AssociaIndiceId(db, "prodean", 2, DB_CRIA_INDICE);
    DBASE_AssociaIndiceId(db, "proddesc", 3, DB_CRIA_INDICE | DB_DUPLICADAS);
    kxdbInsertSeconds += wallSeconds() - start;

    sqlite[0].name = "budget.db";
    sqlite[1].name = "defaults.db";
    for (SqliteSide& side : sqlite) {
      const bool small = &side == &sqlite[0];
      side.writer = openSqlite(folder.nativePath(side.name), small, false);
      start = wallSeconds();
      sqlite3_exec(side.writer,
                   "CREATE TABLE p(code TEXT COLLATE KX, ean TEXT COLLATE KX, "
                   "description TEXT COLLATE KX, price INTEGER);"
                   "CREATE UNIQUE INDEX pc ON p(code);"
                   "CREATE INDEX pe ON p(ean);"
                   "CREATE INDEX pd ON p(description);"
                   "BEGIN",
                   nullptr, nullptr, nullptr);
      sqlite3_prepare_v2(side.writer, "INSERT INTO p VALUES(?,?,?,?)", -1, &side.insert, nullptr);
      side.insertSeconds += wallSeconds() - start;
    }

    constexpr std::size_t kSlice = 5000;
    for (std::size_t from = 0; from < products.size(); from += kSlice) {
      const std::size_t to = std::min(products.size(), from + kSlice);
      start = wallSeconds();
      for (std::size_t i = from; i < to; ++i) {
        std::vector<std::uint8_t> r = encode(products[i]);
        DBASE_Insere(db, r.data());
      }
      kxdbInsertSeconds += wallSeconds() - start;
      for (SqliteSide& side : sqlite) {
        start = wallSeconds();
        for (std::size_t i = from; i < to; ++i) {
          bindProduct(side.insert, products[i]);
          sqlite3_step(side.insert);
          sqlite3_reset(side.insert);
        }
        side.insertSeconds += wallSeconds() - start;
      }
    }
    start = wallSeconds();
    DBASE_Flush(db);
    kxdbInsertSeconds += wallSeconds() - start;
    for (SqliteSide& side : sqlite) {
      start = wallSeconds();
      sqlite3_finalize(side.insert);
      sqlite3_exec(side.writer, "COMMIT", nullptr, nullptr, nullptr);
      side.insertSeconds += wallSeconds() - start;
      const bool small = &side == &sqlite[0];
      side.exclusive = openSqlite(folder.nativePath(side.name), small, true);
    }
  }
  ~Data() {
    DBASE_Desconecta(db);
    for (SqliteSide& side : sqlite) {
      sqlite3_close(side.exclusive);
      sqlite3_close(side.writer);
    }
  }

  std::uintmax_t kxdbBytes() const {
    std::uintmax_t total = 0;
    for (const char* f : kSetFiles) total += fs::file_size(folder.nativePath(f));
    return total;
  }
};

Data& data() {
  static Data instance;
  return instance;
}

// The anchors a kxdb32 figure is set against, in the order they are timed.
struct Anchor {
  const char* name;
  sqlite3* db;
};
std::array<Anchor, 4> anchors() {
  Data& d = data();
  return {Anchor{"budget", d.budget().writer}, Anchor{"defaults", d.defaults().writer},
          Anchor{"budget_excl", d.budget().exclusive},
          Anchor{"defaults_excl", d.defaults().exclusive}};
}

// Per-operation times of kxdb32 and each anchor, summed over the run's
// batches, and their ratios as counters.
struct Tally {
  double kxdb = 0;
  std::array<double, 4> anchor{};
  void report(benchmark::State& state, double operations) const {
    const auto names = anchors();
    state.counters["kxdb_us"] = kxdb / operations * 1e6;
    for (std::size_t i = 0; i < anchor.size(); ++i) {
      state.counters[std::string(names[i].name) + "_us"] = anchor[i] / operations * 1e6;
      state.counters[std::string("ratio_") + names[i].name] = anchor[i] > 0 ? kxdb / anchor[i] : 0;
    }
  }
};

// Copies every column of the row into a record, as kxdb32 fills the caller's.
void readRow(sqlite3_stmt* q, std::uint8_t* record) {
  static constexpr std::size_t kAt[] = {1, 15, 29}, kWidth[] = {14, 14, 41};
  std::memset(record, 0, kRecord);
  for (int column = 0; column < 3; ++column) {
    const unsigned char* text = sqlite3_column_text(q, column);
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(q, column));
    if (text != nullptr) std::memcpy(record + kAt[column], text, std::min(length, kWidth[column]));
  }
  const std::int32_t price = sqlite3_column_int(q, 3);
  std::memcpy(record + 70, &price, 4);
}

// Keys asked for: hits from the table (for EAN only products that have
// one), misses that are not in it.
std::string probe(std::size_t i, bool hit, bool byEan) {
  const auto& products = data().products;
  if (!hit) return byEan ? "1" + std::to_string(i) : "X" + std::to_string(i);
  for (std::size_t step = 0;; ++step) {
    const Product& p = products[(i * 2654435761u + step) % products.size()];
    if (!byEan) return p.code;
    if (!p.ean.empty()) return p.ean;
  }
}

constexpr std::size_t kBatch = 1000;

void BM_Exact(benchmark::State& state) {
  const bool byEan = state.range(0) != 0, hit = state.range(1) != 0;
  Data& d = data();
  const auto anchorList = anchors();
  std::array<sqlite3_stmt*, 4> queries{};
  for (std::size_t a = 0; a < anchorList.size(); ++a) {
    sqlite3_prepare_v2(anchorList[a].db,
                       byEan ? "SELECT code,ean,description,price FROM p WHERE ean=?"
                             : "SELECT code,ean,description,price FROM p WHERE code=?",
                       -1, &queries[a], nullptr);
  }
  std::vector<std::uint8_t> record(kRecord);
  std::vector<std::string> keys(kBatch);
  Tally tally;
  std::size_t next = 0, asked = 0, found = 0;
  std::array<std::size_t, 4> anchorFound{};
  for (auto _ : state) {
    for (std::string& key : keys) key = probe(next++, hit, byEan);
    DBASE_IndiceAtualId(d.db, byEan ? 2 : 1);
    double start = wallSeconds();
    for (const std::string& key : keys)
      found += DBASE_Le(d.db, key.c_str(), record.data()) == DB_OK;
    const double ours = wallSeconds() - start;
    tally.kxdb += ours;
    for (std::size_t a = 0; a < queries.size(); ++a) {
      start = wallSeconds();
      for (const std::string& key : keys) {
        sqlite3_bind_text(queries[a], 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(queries[a]) == SQLITE_ROW) {
          readRow(queries[a], record.data());
          ++anchorFound[a];
        }
        sqlite3_reset(queries[a]);
      }
      tally.anchor[a] += wallSeconds() - start;
    }
    asked += keys.size();
    state.SetIterationTime(ours);
  }
  for (sqlite3_stmt* q : queries) sqlite3_finalize(q);
  tally.report(state, static_cast<double>(asked));
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(asked);
  state.counters["anchor_found"] = static_cast<double>(anchorFound[0]) / static_cast<double>(asked);
  if (found != anchorFound[0] || (hit && found != asked) || (!hit && found != 0)) {
    state.SkipWithError("hits are not all hits, or misses not all misses");
  }
}

void BM_LocateAnd20Next(benchmark::State& state) {
  Data& d = data();
  const auto anchorList = anchors();
  std::array<sqlite3_stmt*, 4> queries{};
  for (std::size_t a = 0; a < anchorList.size(); ++a) {
    sqlite3_prepare_v2(anchorList[a].db,
                       "SELECT code,ean,description,price FROM p WHERE description>=? "
                       "ORDER BY description LIMIT 21",
                       -1, &queries[a], nullptr);
  }
  constexpr std::size_t kLocates = 100;
  std::vector<std::uint8_t> record(kRecord);
  Tally tally;
  std::size_t next = 0, asked = 0;
  for (auto _ : state) {
    std::vector<const std::string*> keys;
    for (std::size_t n = 0; n < kLocates; ++n) {
      keys.push_back(&d.products[next++ * 2654435761u % d.products.size()].description);
    }
    DBASE_IndiceAtualId(d.db, 3);
    double start = wallSeconds();
    for (const std::string* key : keys) {
      DBASE_Localiza(d.db, key->c_str(), record.data());
      for (int n = 0; n < 20; ++n) DBASE_Proximo(d.db, record.data());
    }
    const double ours = wallSeconds() - start;
    tally.kxdb += ours;
    for (std::size_t a = 0; a < queries.size(); ++a) {
      start = wallSeconds();
      for (const std::string* key : keys) {
        sqlite3_bind_text(queries[a], 1, key->c_str(), static_cast<int>(key->size()),
                          SQLITE_STATIC);
        while (sqlite3_step(queries[a]) == SQLITE_ROW) readRow(queries[a], record.data());
        sqlite3_reset(queries[a]);
      }
      tally.anchor[a] += wallSeconds() - start;
    }
    asked += keys.size();
    state.SetIterationTime(ours);
  }
  for (sqlite3_stmt* q : queries) sqlite3_finalize(q);
  tally.report(state, static_cast<double>(asked));
}

void BM_OrderedWalk(benchmark::State& state) {
  Data& d = data();
  const auto anchorList = anchors();
  std::array<sqlite3_stmt*, 4> queries{};
  for (std::size_t a = 0; a < anchorList.size(); ++a) {
    sqlite3_prepare_v2(anchorList[a].db, "SELECT code,ean,description,price FROM p ORDER BY code",
                       -1, &queries[a], nullptr);
  }
  std::vector<std::uint8_t> record(kRecord);
  Tally tally;
  std::size_t walks = 0;
  for (auto _ : state) {
    DBASE_IndiceAtualId(d.db, 1);
    double start = wallSeconds();
    std::size_t n = 0;
    for (int r = DBASE_Primeiro(d.db, record.data()); r == DB_OK;
         r = DBASE_Proximo(d.db, record.data())) {
      ++n;
    }
    const double ours = wallSeconds() - start;
    benchmark::DoNotOptimize(n);
    tally.kxdb += ours;
    for (std::size_t a = 0; a < queries.size(); ++a) {
      start = wallSeconds();
      while (sqlite3_step(queries[a]) == SQLITE_ROW) readRow(queries[a], record.data());
      sqlite3_reset(queries[a]);
      tally.anchor[a] += wallSeconds() - start;
    }
    ++walks;
    state.SetIterationTime(ours);
  }
  for (sqlite3_stmt* q : queries) sqlite3_finalize(q);
  tally.report(state, static_cast<double>(walks));
}

// The inserts made while the tables were built, and the bytes they take.
void BM_InsertsAndBytes(benchmark::State& state) {
  Data& d = data();
  for (auto _ : state) {
  }
  const double budgetBytes = static_cast<double>(fs::file_size(d.folder.nativePath("budget.db")));
  const double defaultsBytes =
      static_cast<double>(fs::file_size(d.folder.nativePath("defaults.db")));
  const double ours = static_cast<double>(d.kxdbBytes());
  state.counters["kxdb_insert_s"] = d.kxdbInsertSeconds;
  state.counters["budget_insert_s"] = d.budget().insertSeconds;
  state.counters["defaults_insert_s"] = d.defaults().insertSeconds;
  state.counters["ratio_insert_budget"] = d.kxdbInsertSeconds / d.budget().insertSeconds;
  state.counters["ratio_insert_defaults"] = d.kxdbInsertSeconds / d.defaults().insertSeconds;
  state.counters["kxdb_bytes"] = ours;
  state.counters["budget_bytes"] = budgetBytes;
  state.counters["defaults_bytes"] = defaultsBytes;
  state.counters["ratio_bytes_budget"] = ours / budgetBytes;
  state.counters["ratio_bytes_defaults"] = ours / defaultsBytes;
  for (const char* f : kSetFiles) {
    state.counters[std::string(f) + "_bytes"] =
        static_cast<double>(fs::file_size(d.folder.nativePath(f)));
  }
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
    sqlite3_prepare_v2(d.defaults().writer,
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
  sqlite3_prepare_v2(d.defaults().writer,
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
  sqlite3_prepare_v2(d.defaults().writer, "SELECT code,ean,description,price FROM p ORDER BY code",
                     -1, &q, nullptr);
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

// ---- DBASE_Copia against cp + sync ----

// Each copy of the set by DBASE_Copia (which flushes its copies before it
// puts them in place) is followed by cp of the same files and sync of the
// copies, so both meet the same disk and cache state.
void BM_CopiaAgainstCpSync(benchmark::State& state) {
  Data& d = data();
  d.folder.makeFolder("copia");
  d.folder.makeFolder("cp");
  const std::string target = d.folder.windows() + "copia\\";
  std::string copy = "/bin/cp", flush = " && /bin/sync";
  for (const char* f : kSetFiles) {
    copy += " '" + d.folder.nativePath(f) + "'";
    flush += " '" + d.folder.nativePath(std::string("cp/") + f) + "'";
  }
  const std::string command = copy + " '" + d.folder.nativePath("cp") + "/'" + flush;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double start = wallSeconds();
    if (DBASE_Copia(d.db, target.c_str(), nullptr, nullptr) != DB_OK) {
      state.SkipWithError("DBASE_Copia failed");
    }
    const double copia = wallSeconds() - start;
    start = wallSeconds();
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    theirs += wallSeconds() - start;
    ours += copia;
    state.SetIterationTime(copia);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["copia_ms"] = ours / n * 1e3;
  state.counters["cp_sync_ms"] = theirs / n * 1e3;
  state.counters["ratio_cp_sync"] = ours / theirs;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.kxdbBytes()));
}

}  // namespace

BENCHMARK(BM_InsertsAndBytes)->Iterations(1);
BENCHMARK(BM_Exact)
    ->ArgNames({"ean", "hit"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocateAnd20Next)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OrderedWalk)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KxdbPageReads)->Iterations(2000);
BENCHMARK(BM_CrossCheck)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiaAgainstCpSync)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
