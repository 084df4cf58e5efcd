// dbfdata.d32's product reads and the table library's pack and file wait, on
// one set of 1,000,000 products (KX_BENCH_RECORDS sets the count) built once
// for the whole run: pdvcprod with its three indexes, and for every product
// its additional prices (pdvpadic) and its extension (pdvplex).
//
// Goals:
// - ProductByCode: a product read by code through DriverProc (three tables
//   read, REGPLU exported) takes at most 1.5x SqliteProductByCode, one SELECT
//   with two LEFT JOINs over the same data, 1 KB pages and as many cached
//   pages as the product object's five indexes keep (nine each); counters
//   dbfdata_ratio (line time) and dbfdata_cpu_ratio on SqliteProductByCode.
// - PackPumping: a pack of pdvcprod with 10 % of its records deleted runs at
//   most 1.05x slower with pumping on than off. No index is attached, so the
//   pack's own work is at its least and the pumping's share at its largest.
//   The library pumps the thread's messages after every record whether an
//   owner window is given or not, so there is no run with pumping off: the
//   counters give the pack with an owner (the progress window up, headless
//   here) against the pack without one (ratio_owner_to_none), and the cost
//   of the pumping itself, the same number of empty pumps timed alone, as a
//   share of the pack (pump_share_pct); ratio_on_to_off is the pack against
//   the pack less that cost, which is what a pack without pumping could at
//   best take.
// - LockedFileWait: a 10-second wait to open a table another handle holds
//   uses at most 5 % of one core, processor time against line time of the
//   whole process (counter cpu_share_pct).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "kx/data/dados.h"
#include "kx/data/dbf_forms.h"
#include "kx/data/records.h"
#include "kx/data/table_fields.h"
#include "kx/kxdb.h"
#include "kx/platform/file.h"
#include "kx/testing/module_host.h"
#include "kx/testing/temp_folder.h"
#include "progress_window.h"

namespace {

using namespace kx::data;
namespace dbf = kx::data::dbf;

std::size_t recordCount() {
  const char* text = std::getenv("KX_BENCH_RECORDS");
  return text != nullptr ? std::strtoul(text, nullptr, 10) : 1000000;
}

struct Product {
  std::string code, ean, description;
  double price = 0;
  double prices[3] = {};
  std::string labo, reserv;
};

// Codes scattered over 1..10n (never a leading zero: numeric text is kept
// without one), unique EANs, descriptions 5 % repeated.
class Products {
 public:
  explicit Products(std::size_t n) : n_(n) {}
  std::string code(std::size_t i) const { return std::to_string(i * 7919 % (n_ * 10) + 1); }
  Product make(std::size_t i, std::mt19937& random) {
    Product p;
    p.code = code(i);
    p.ean = "789" + std::to_string(1000000000ull + i * 104729 % 8999999999ull);
    if (!pool_.empty() && random() % 20 == 0) {
      p.description = pool_[random() % pool_.size()];
    } else {
      p.description = "PRODUTO " + std::to_string(random() % 1000000) + " UN";
      if (pool_.size() < 1000) pool_.push_back(p.description);
    }
    p.price = static_cast<double>(1 + random() % 100000) / 100;
    for (double& extra : p.prices) extra = static_cast<double>(1 + random() % 100000) / 100;
    p.labo = "LABORATORIO " + std::to_string(random() % 500);
    p.reserv = std::to_string(random() % 10000);
    return p;
  }

 private:
  std::size_t n_;
  std::vector<std::string> pool_;
};

// One record of `s` built field by field.
class Record {
 public:
  Record(ESTRUTURA s, std::int32_t length) : s_(s), bytes_(static_cast<std::size_t>(length), 0) {}
  Record& text(std::uint16_t field, const std::string& value) {
    const std::size_t width = fieldWidth(s_.campos[field]);
    std::memcpy(at(field), value.data(), std::min(value.size(), width - 1));
    return *this;
  }
  template <typename T>
  Record& value(std::uint16_t field, T v) {
    std::memcpy(at(field), &v, sizeof v);
    return *this;
  }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  std::uint8_t* at(std::uint16_t field) { return bytes_.data() + fieldOffset(s_, field); }
  ESTRUTURA s_;
  std::vector<std::uint8_t> bytes_;
};

struct Index {
  const char* name;
  std::int32_t field;
  std::uint32_t flags;
};

// A table created anew with its indexes, open on its own connection.
class TableWriter {
 public:
  TableWriter(const std::string& folder, const char* table, ESTRUTURA s,
              const std::vector<Index>& indexes) {
    DBASE_Conecta(&db_, folder.c_str());
    ok_ = DBASE_Cria(db_, table, &s, DB_LEITURA_ESCRITA) == DB_OK;
    for (const Index& index : indexes) {
      ok_ = ok_ && DBASE_AssociaIndiceId(db_, index.name, index.field,
                                         DB_CRIA_INDICE | index.flags) == DB_OK;
    }
  }
  ~TableWriter() {
    DBASE_Fecha(db_);
    DBASE_Desconecta(db_);
  }
  void insert(Record& r) { ok_ = ok_ && DBASE_Insere(db_, r.data()) == DB_OK; }
  bool ok() const { return ok_; }

 private:
  CONEXAO db_ = 0;
  bool ok_ = false;
};

void exec(sqlite3* s, const char* sql) { sqlite3_exec(s, sql, nullptr, nullptr, nullptr); }

// The tables, made once for the whole run.
struct Data {
  kx::testing::TempFolder folder;  // the module's working folder
  kx::testing::TempFolder second;  // where refreshes would come from
  std::size_t n = recordCount();
  Products products{n};
  sqlite3* sql = nullptr;
  bool ok = false;

  Data() {
    std::mt19937 random(20261217);
    TableWriter plu(folder.windows(), dbf::kProductTable, dbf::productStructure(),
                    {{dbf::kProductByCode, dbf::product::CODIGO, 0},
                     {dbf::kProductByEan, dbf::product::EAN, 0},
                     {dbf::kProductByDescription, dbf::product::DESCR, DB_DUPLICADAS}});
    TableWriter padic(folder.windows(), dbf::kPricesTable, dbf::pricesStructure(),
                      {{dbf::kPricesTable, dbf::prices::CODIGO, 0}});
    TableWriter plex(folder.windows(), dbf::kExtensionTable, dbf::extensionStructure(),
                     {{dbf::kExtensionTable, dbf::extension::CODIGO, 0}});
    sqlite3_open(folder.nativePath("products.db").c_str(), &sql);
    // Built with a large cache; the reads get the product object's budget.
    exec(sql, "PRAGMA page_size=1024; PRAGMA cache_size=-262144; PRAGMA journal_mode=OFF;");
    exec(sql,
         "CREATE TABLE p(code TEXT, ean TEXT, descr TEXT, unidade TEXT, preco REAL, eminimo REAL,"
         " desconto REAL, depto INTEGER, sittrib INTEGER, usapeso INTEGER, pedevend INTEGER,"
         " temdesc INTEGER, pedepreco INTEGER, dabaixa INTEGER);"
         "CREATE UNIQUE INDEX pc ON p(code); CREATE UNIQUE INDEX pe ON p(ean);"
         "CREATE INDEX pd ON p(descr);"
         "CREATE TABLE a(code TEXT, p1 REAL, p2 REAL, p3 REAL, p4 REAL, p5 REAL, p6 REAL,"
         " p7 REAL, p8 REAL, p9 REAL, p10 REAL, p11 REAL, p12 REAL, p13 REAL, p14 REAL,"
         " p15 REAL, p16 REAL, p17 REAL, p18 REAL, p19 REAL, p20 REAL);"
         "CREATE UNIQUE INDEX ac ON a(code);"
         "CREATE TABLE e(code TEXT, generic TEXT, inativo INTEGER, labo TEXT, reserv TEXT);"
         "CREATE UNIQUE INDEX ec ON e(code);");
    exec(sql, "BEGIN");
    sqlite3_stmt* toP = nullptr;
    sqlite3_stmt* toA = nullptr;
    sqlite3_stmt* toE = nullptr;
    sqlite3_prepare_v2(sql, "INSERT INTO p VALUES(?,?,?,'UN',?,1,0,3,84,0,0,1,0,1)", -1, &toP,
                       nullptr);
    sqlite3_prepare_v2(sql, "INSERT INTO a VALUES(?,?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)", -1,
                       &toA, nullptr);
    sqlite3_prepare_v2(sql, "INSERT INTO e VALUES(?,?,0,?,?)", -1, &toE, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
      const Product p = products.make(i, random);
      {
        using namespace dbf::product;
        Record r(dbf::productStructure(), kRecordLength);
        r.text(CODIGO, p.code).text(EAN, p.ean).text(DESCR, p.description).text(UNIDADE, "UN");
        r.value(PRECO, p.price).value(EMINIMO, 1.0).value(DEPTO, std::int16_t{3});
        r.value(SITTRIB, std::uint8_t{'T'}).value(TEMDESC, std::uint8_t{1});
        r.value(DABAIXA, std::uint8_t{1});
        plu.insert(r);
      }
      Record prices(dbf::pricesStructure(), dbf::prices::kRecordLength);
      prices.text(dbf::prices::CODIGO, p.code);
      for (std::uint16_t k = 0; k < 3; ++k) {
        prices.value(static_cast<std::uint16_t>(dbf::prices::PRECO1 + k), p.prices[k]);
      }
      padic.insert(prices);
      Record extension(dbf::extensionStructure(), dbf::extension::kRecordLength);
      extension.text(dbf::extension::CODIGO, p.code).text(dbf::extension::GENERIC, p.code);
      extension.text(dbf::extension::LABO, p.labo).text(dbf::extension::RESERV, p.reserv);
      plex.insert(extension);

      sqlite3_bind_text(toP, 1, p.code.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(toP, 2, p.ean.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(toP, 3, p.description.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_double(toP, 4, p.price);
      sqlite3_step(toP);
      sqlite3_reset(toP);
      sqlite3_bind_text(toA, 1, p.code.c_str(), -1, SQLITE_STATIC);
      for (int k = 0; k < 3; ++k) sqlite3_bind_double(toA, 2 + k, p.prices[k]);
      sqlite3_step(toA);
      sqlite3_reset(toA);
      sqlite3_bind_text(toE, 1, p.code.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(toE, 2, p.code.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(toE, 3, p.labo.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(toE, 4, p.reserv.c_str(), -1, SQLITE_STATIC);
      sqlite3_step(toE);
      sqlite3_reset(toE);
    }
    sqlite3_finalize(toP);
    sqlite3_finalize(toA);
    sqlite3_finalize(toE);
    exec(sql, "COMMIT");
    // Five indexes of nine cached 1 KB pages each, as the product object keeps.
    exec(sql, "PRAGMA cache_size=45;");
    ok = plu.ok() && padic.ok() && plex.ok();
  }
  ~Data() { sqlite3_close(sql); }

  // A code that is in the table, picked at random.
  std::string probe(std::size_t i) const { return products.code(i * 2654435761u % n); }
};

Data& data() {
  static Data instance;
  return instance;
}

// Line and processor seconds of one read in each of the two, for the ratios
// (on SqliteProductByCode, which runs second).
double moduleRead = 0, moduleReadCpu = 0;

template <typename T>
DRVPARAM param(T* p) {
  return reinterpret_cast<DRVPARAM>(p);
}

void ProductByCode(benchmark::State& state) {
  Data& d = data();
  if (!d.ok) {
    state.SkipWithError("the tables could not be built");
    return;
  }
  kx::testing::ModuleHost host(std::string(KX_BENCH_STAGE_DIR) + "/dbfdata.d32");
  if (!host.start("Dados")) {
    state.SkipWithError("dbfdata.d32 did not start");
    return;
  }
  std::string first = d.folder.windows();
  std::string second = d.second.windows();
  DIRDADOS folders{first.data(), second.data(), 0, 0, nullptr};
  REQDADOS request{};
  request.Tipo = 1;
  if (host.send(DrvDADOS_Diretorios, param(&folders)) != 0 ||
      host.send(DrvDADOS_CriaObjeto, param(&request)) != 0 ||
      host.send(DrvDADOS_Abre, param(&request)) != 0) {
    state.SkipWithError("the product object did not open");
    host.finish();
    return;
  }
  REGPLU record{};
  request.Indice = 0;
  request.Posicao = POS_CHAVE;
  request.Registro = &record;
  std::size_t i = 0, found = 0;
  const double cpuStart = processSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::string key = d.probe(i++);
    std::memcpy(request.Chave, key.c_str(), key.size() + 1);
    found += host.send(DrvDADOS_Le, param(&request)) == DADOS_OK && record.PRECOS[0] != 0 &&
             record.LABO[0] != '\0';
    benchmark::DoNotOptimize(record);
  }
  const auto runs = static_cast<double>(state.iterations());
  moduleRead =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  moduleReadCpu = (processSeconds() - cpuStart) / runs;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
  host.send(DrvDADOS_DestroiObjeto, param(&request));
  host.finish();
}
BENCHMARK(ProductByCode);

// The same record filled from the joined row, as the export fills it.
void SqliteProductByCode(benchmark::State& state) {
  Data& d = data();
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(d.sql,
                     "SELECT p.*, a.*, e.* FROM p LEFT JOIN a ON a.code = p.code"
                     " LEFT JOIN e ON e.code = p.code WHERE p.code = ?",
                     -1, &q, nullptr);
  const auto text = [&](int column, char* out, std::size_t size) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
    std::memset(out, 0, size);
    if (t != nullptr) std::memcpy(out, t, strnlen(t, size));
  };
  REGPLU record{};
  std::size_t i = 0, found = 0;
  const double cpuStart = processSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::string key = d.probe(i++);
    sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW) {
      text(0, record.CODIGO, sizeof record.CODIGO);
      text(1, record.EAN, sizeof record.EAN);
      text(2, record.DESCR, sizeof record.DESCR);
      text(3, record.UNIDADE, sizeof record.UNIDADE);
      record.PRECO = sqlite3_column_double(q, 4);
      record.EMINIMO = sqlite3_column_double(q, 5);
      record.DESCONTO = sqlite3_column_double(q, 6);
      record.DEPTO = sqlite3_column_int(q, 7);
      record.SITTRIB = static_cast<std::uint8_t>(sqlite3_column_int(q, 8));
      record.USAPESO = static_cast<std::uint8_t>(sqlite3_column_int(q, 9));
      record.PEDEVEND = static_cast<std::uint8_t>(sqlite3_column_int(q, 10));
      record.TEMDESC = static_cast<std::uint8_t>(sqlite3_column_int(q, 11));
      record.PEDEPRECO = static_cast<std::uint8_t>(sqlite3_column_int(q, 12));
      record.DABAIXA = static_cast<std::uint8_t>(sqlite3_column_int(q, 13));
      for (int k = 0; k < 20; ++k) record.PRECOS[k] = sqlite3_column_double(q, 15 + k);
      text(36, record.GENERIC, sizeof record.GENERIC);
      record.INATIVO = static_cast<std::uint8_t>(sqlite3_column_int(q, 37));
      text(38, record.LABO, sizeof record.LABO);
      record.RESERV = sqlite3_column_int(q, 39);
      found += record.PRECOS[0] != 0 && record.LABO[0] != '\0';
    }
    sqlite3_reset(q);
    benchmark::DoNotOptimize(record);
  }
  const auto runs = static_cast<double>(state.iterations());
  const double line =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  const double cpu = (processSeconds() - cpuStart) / runs;
  sqlite3_finalize(q);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
  if (moduleRead > 0) {
    state.counters["dbfdata_ratio"] = moduleRead / line;
    state.counters["dbfdata_cpu_ratio"] = moduleReadCpu / cpu;
  }
}
BENCHMARK(SqliteProductByCode);

// pdvcprod with every tenth record deleted, copied anew before each pack.
struct PackSource {
  kx::testing::TempFolder folder;
  std::string source;
  std::int32_t expected;
  explicit PackSource(Data& d)
      : source(folder.nativePath("fonte.dat")),
        expected(static_cast<std::int32_t>(d.n - (d.n + 9) / 10)) {
    const std::string table = std::string(dbf::kProductTable) + ".dat";
    std::filesystem::copy_file(d.folder.nativePath(table), folder.nativePath(table));
    CONEXAO db = 0;
    DBASE_Conecta(&db, folder.windows().c_str());
    DBASE_Abre(db, dbf::kProductTable, DB_LEITURA_ESCRITA);
    DBASE_IndiceAtualId(db, -1);
    std::vector<std::uint8_t> record(dbf::product::kRecordLength);
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(d.n); n += 10) {
      if (DBASE_Le(db, &n, record.data()) == DB_OK) DBASE_Exclui(db);
    }
    DBASE_Fecha(db);
    DBASE_Desconecta(db);
    std::filesystem::rename(folder.nativePath(table), source);
  }

  // Processor seconds one pack takes, the table copied fresh first (not
  // timed); the line seconds are summed in lineSeconds.
  double pack(void* owner) {
    const std::string table = folder.nativePath(std::string(dbf::kProductTable) + ".dat");
    std::filesystem::copy_file(source, table, std::filesystem::copy_options::overwrite_existing);
    CONEXAO db = 0;
    DBASE_Conecta(&db, folder.windows().c_str());
    DBASE_Abre(db, dbf::kProductTable, DB_LEITURA_ESCRITA | DB_EXCLUSIVO);
    const double start = processSeconds();
    const auto lineStart = std::chrono::steady_clock::now();
    const int result = DBASE_Compacta(db, owner, "Compactando produtos");
    const double cpu = processSeconds() - start;
    lineSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - lineStart).count();
    const std::int32_t left = DBASE_NRegistros(db);
    DBASE_Fecha(db);
    DBASE_Desconecta(db);
    if (result != DB_OK || left != expected) failed = true;
    return cpu;
  }
  bool failed = false;
  double lineSeconds = 0;
};

void PackPumping(benchmark::State& state) {
  Data& d = data();
  PackSource packs(d);
  // Any window will do as the owner: the headless backend keeps the
  // progress window up unseen and pumps it.
  int ownerWindow = 0;
  double none = 0, owned = 0, pumps = 0;
  for (auto _ : state) {
    const double withoutOwner = packs.pack(nullptr);
    const double withOwner = packs.pack(&ownerWindow);
    // What a pack's steps pump, without the pack: one empty pump a record.
    const double start = processSeconds();
    for (std::size_t i = 0; i < d.n; ++i) {
      benchmark::DoNotOptimize(kx::kxdb::pumpThreadMessages(nullptr));
    }
    pumps += processSeconds() - start;
    none += withoutOwner;
    owned += withOwner;
    state.SetIterationTime(withoutOwner + withOwner);
  }
  if (packs.failed) state.SkipWithError("a pack failed or left the wrong count");
  const double runs = static_cast<double>(state.iterations());
  state.counters["pack_none_s"] = none / runs;
  state.counters["pack_owner_s"] = owned / runs;
  state.counters["pumps_s"] = pumps / runs;
  state.counters["ratio_owner_to_none"] = none > 0 ? owned / none : 0;
  state.counters["pump_share_pct"] = none > 0 ? 100 * pumps / none : 0;
  state.counters["ratio_on_to_off"] = none > pumps ? none / (none - pumps) : 0;
  // Processor time against line time of the packs: near 100 % when the
  // files stay in the page cache.
  state.counters["cpu_of_line_pct"] =
      packs.lineSeconds > 0 ? 100 * (none + owned) / packs.lineSeconds : 0;
}
BENCHMARK(PackPumping)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// A table held by another handle, let go after ten seconds on the line clock.
void LockedFileWait(benchmark::State& state) {
  namespace kp = kx::platform;
  kx::testing::TempFolder folder;
  CONEXAO db = 0;
  DBASE_Conecta(&db, folder.windows().c_str());
  ESTRUTURA s = dbf::sellerStructure();
  DBASE_Cria(db, dbf::kSellerTable, &s, DB_LEITURA_ESCRITA);
  DBASE_Fecha(db);
  const std::string path = folder.windowsPath(std::string(dbf::kSellerTable) + ".dat");
  double cpu = 0, line = 0;
  bool opened = true;
  for (auto _ : state) {
    const kp::FileHandle held = kp::openFile(path.c_str(), kp::kAccessRead | kp::kAccessWrite,
                                             kp::kShareNone, kp::Disposition::kOpenExisting);
    if (held == kp::kInvalidFile) {
      state.SkipWithError("the table could not be held");
      break;
    }
    std::thread holder([held] {
      std::this_thread::sleep_for(std::chrono::seconds(10));
      kp::closeFile(held);
    });
    const double cpuStart = processSeconds();
    const auto lineStart = std::chrono::steady_clock::now();
    opened = opened && DBASE_Abre(db, dbf::kSellerTable, DB_COMPARTILHADO) == DB_OK;
    cpu += processSeconds() - cpuStart;
    line += std::chrono::duration<double>(std::chrono::steady_clock::now() - lineStart).count();
    holder.join();
    DBASE_Fecha(db);
  }
  DBASE_Desconecta(db);
  if (!opened) state.SkipWithError("the wait did not end in an open");
  state.counters["wait_s"] = line / static_cast<double>(state.iterations());
  state.counters["cpu_share_pct"] = line > 0 ? 100 * cpu / line : 0;
}
BENCHMARK(LockedFileWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
