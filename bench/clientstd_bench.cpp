// clientstd.d32's customer lookup and statement posting, through DriverProc,
// over a customer table of 100,000 customers (KX_BENCH_CUSTOMERS sets the
// count) built once for the whole run. Every hundredth customer has a
// statement of 10 entries; the lookups ask for those.
//
// Goals:
// - LookUpByCode: DrvCLIENTE_Consulta by code, with the balance of the
//   customer's statement, takes at most 1.5x BareLookUpCalls, the kxdb32
//   calls the lookup makes, made directly in the same order (counter
//   ratio_to_bare on LookUpByCode once both have run; run them together).
// - Posting/10000 against Posting/10: a posting to a statement of 10,000
//   entries takes at most 1.2x one to a statement of 10 entries (counter
//   ratio_to_10 on Posting/10000). Each posting starts from the same
//   statement, copied back before it (not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "kx/data/customer_forms.h"
#include "kx/data/dados.h"
#include "kx/data/table_fields.h"
#include "kx/data/testing/customer_tables.h"
#include "kx/kxdb.h"
#include "kx/platform/file.h"
#include "kx/testing/module_host.h"
#include "kx/testing/temp_folder.h"

namespace {

using namespace kx::data;
namespace kt = kx::data::testing;

enum : std::uint32_t { kFazOper = 0x108, kConsulta = 0x10D };
constexpr std::size_t kRegCliente = 328;
constexpr std::size_t kRegExtrato = 66;
constexpr std::size_t kBalanceAt = 320;

std::size_t customerCount() {
  const char* text = std::getenv("KX_BENCH_CUSTOMERS");
  return text != nullptr ? std::strtoul(text, nullptr, 10) : 100000;
}

std::vector<kt::StatementEntry> entries(std::size_t n) {
  std::vector<kt::StatementEntry> out(n);
  double balance = 0;
  for (std::size_t i = 0; i < n; ++i) {
    out[i].value = static_cast<double>(i % 97) + 0.5;
    balance += out[i].value;
    out[i].balance = balance;
    out[i].dateTime = "20261217100000";
    out[i].coupon = static_cast<std::int32_t>(i);
    out[i].operatorCode = "1";
  }
  return out;
}

// The customer table and the statements, made once for the whole run.
struct Data {
  kx::testing::TempFolder work;
  kx::testing::TempFolder store;  // the second folder: customers and statements
  kx::testing::TempFolder originals;
  std::size_t n = customerCount();
  std::vector<std::string> withStatement;
  bool ok = false;

  // Codes scattered over 1..10n, each customer with a document of its own.
  std::string code(std::size_t i) const { return std::to_string(i * 7919 % (n * 10) + 1); }

  Data() {
    std::vector<kt::Customer> customers(n);
    for (std::size_t i = 0; i < n; ++i) {
      customers[i].code = code(i);
      customers[i].name = "CLIENTE " + std::to_string(i);
      customers[i].document = std::to_string(10000000000ull + i * 7);
      customers[i].city = "CAMPINAS";
      customers[i].limit = 500;
    }
    ok = kt::writeCustomers(store.windows(), customers) == 0;
    store.makeFolder("extrato");
    const auto ten = entries(10);
    for (std::size_t i = 0; ok && i < n; i += 100) {
      withStatement.push_back(code(i));
      ok = kt::writeStatement(store.windows(), code(i), ten) == 0;
    }
    // The two posting customers' statements, kept aside to be copied back.
    ok = ok && kt::writeStatement(store.windows(), postedCode(10), entries(10)) == 0 &&
         kt::writeStatement(store.windows(), postedCode(10000), entries(10000)) == 0;
    for (std::size_t size : {10, 10000}) {
      std::filesystem::copy_file(statementPath(size), originals.nativePath(statementName(size)));
    }
  }

  // Customers 99,999,901 and 99,999,902 post; they need no customer record.
  static std::string postedCode(std::size_t size) { return size == 10 ? "99999901" : "99999902"; }
  static std::string statementName(std::size_t size) { return postedCode(size) + ".ext"; }
  std::string statementPath(std::size_t size) const {
    return store.nativePath("extrato/" + statementName(size));
  }
  // The statement as it was, on the disk: left dirty in the page cache, the
  // posting's flush would write the whole copy.
  void restore(std::size_t size) const {
    namespace kp = kx::platform;
    std::filesystem::copy_file(originals.nativePath(statementName(size)), statementPath(size),
                               std::filesystem::copy_options::overwrite_existing);
    const kp::FileHandle h = kp::openFile(statementPath(size).c_str(), kp::kAccessWrite,
                                          kp::kShareRead, kp::Disposition::kOpenExisting);
    if (h == kp::kInvalidFile) return;
    kp::flushFile(h);
    kp::closeFile(h);
  }
};

Data& data() {
  static Data instance;
  return instance;
}

template <typename T>
DRVPARAM param(T* p) {
  return reinterpret_cast<DRVPARAM>(p);
}

// clientstd started on the bench's folders, with one statement object.
class Module {
 public:
  explicit Module(Data& d) : host_(std::string(KX_BENCH_STAGE_DIR) + "/clientstd.d32") {
    first_ = d.work.windows();
    second_ = d.store.windows();
    if (!host_.start("Dados")) return;
    started_ = true;
    DIRDADOS folders{first_.data(), second_.data(), 0, 0, nullptr};
    REQDADOS create{};
    ready_ = host_.send(DrvDADOS_Diretorios, param(&folders)) == 0 &&
             host_.send(DrvDADOS_CriaObjeto, param(&create)) == 0;
    object_ = create.Objeto;
  }
  ~Module() {
    if (started_) host_.finish();
  }
  bool ready() const { return ready_; }
  std::int32_t send(std::uint32_t message, REQDADOS& request, DRVPARAM p2 = 0) {
    request.Objeto = object_;
    return host_.send(message, param(&request), p2);
  }

 private:
  kx::testing::ModuleHost host_;
  std::string first_, second_;
  bool started_ = false;
  bool ready_ = false;
  void* object_ = nullptr;
};

// Line and processor seconds a lookup took in each benchmark, for the ratios.
double moduleLookUp = 0, moduleLookUpCpu = 0;
double bareLookUp = 0, bareLookUpCpu = 0;

void lookUpRatios(benchmark::State& state) {
  if (moduleLookUp <= 0 || bareLookUp <= 0) return;
  state.counters["ratio_to_bare"] = moduleLookUp / bareLookUp;
  state.counters["cpu_ratio_to_bare"] = moduleLookUpCpu / bareLookUpCpu;
}

void LookUpByCode(benchmark::State& state) {
  Data& d = data();
  Module module(d);
  if (!d.ok || !module.ready()) {
    state.SkipWithError("the tables or the module were not ready");
    return;
  }
  std::vector<std::uint8_t> record(kRegCliente);
  REQDADOS request{};
  request.Tipo = 0;
  request.Registro = record.data();
  std::size_t i = 0, found = 0;
  const double cpuStart = processSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::string& key = d.withStatement[i++ * 2654435761u % d.withStatement.size()];
    std::memset(request.Chave, 0, sizeof request.Chave);
    std::memcpy(request.Chave, key.c_str(), key.size());
    double balance = 0;
    if (module.send(kConsulta, request) == DADOS_OK) {
      std::memcpy(&balance, record.data() + kBalanceAt, sizeof balance);
      found += balance != 0;
    }
  }
  const auto runs = static_cast<double>(state.iterations());
  moduleLookUp =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  moduleLookUpCpu = (processSeconds() - cpuStart) / runs;
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
  lookUpRatios(state);
}

// The calls a lookup makes: the customer table opened on a connection of its
// own with its three indexes, the read by code, then the statement opened on
// the statement object's connection for its last entry.
void BareLookUpCalls(benchmark::State& state) {
  Data& d = data();
  const std::string customers = d.store.windows();
  const std::string statements = customers + customer::kStatementFolderName;
  CONEXAO entries = 0;
  if (!d.ok || DBASE_Conecta(&entries, statements.c_str()) != DB_OK) {
    state.SkipWithError("the tables were not ready");
    return;
  }
  std::vector<std::uint8_t> block(4096), record(customer::kRecordLength + 1),
      entry(statement::kRecordLength + 1);
  std::size_t i = 0, found = 0;
  const double cpuStart = processSeconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::string& code = d.withStatement[i++ * 2654435761u % d.withStatement.size()];
    char key[256] = {};
    std::memcpy(key, code.c_str(), code.size());
    std::int32_t bytes = 0;
    CONEXAO c = 0;
    DBASE_Conecta(&c, customers.c_str());
    DBASE_Abre(c, customer::kTable, DB_COMPARTILHADO);
    DBASE_LeEstrutura(c, nullptr, &bytes);
    DBASE_LeEstrutura(c, reinterpret_cast<ESTRUTURA*>(block.data()), &bytes);
    DBASE_AssociaIndiceId(c, customer::kByCode, customer::CODIGO, 0);
    DBASE_AssociaIndiceId(c, customer::kByDocument, customer::CPFCGC, 0);
    DBASE_AssociaIndiceId(c, customer::kByName, customer::NOME, DB_DUPLICADAS);
    DBASE_IndiceAtualId(c, customer::CODIGO);
    DBASE_IndiceAtualId(c, customer::CODIGO);
    const bool read = DBASE_Le(c, key, record.data()) == DB_OK;
    DBASE_Fecha(c);
    DBASE_Fecha(c);
    DBASE_Desconecta(c);
    char name[13];
    statement::tableName(code.c_str(), name);
    DBASE_Fecha(entries);
    DBASE_Abre(entries, name, DB_COMPARTILHADO);
    DBASE_LeEstrutura(entries, nullptr, &bytes);
    DBASE_LeEstrutura(entries, reinterpret_cast<ESTRUTURA*>(block.data()), &bytes);
    DBASE_IndiceAtualId(entries, -1);
    double balance = 0;
    if (read && DBASE_NRegistros(entries) > 0 && DBASE_Ultimo(entries, entry.data()) == DB_OK) {
      std::memcpy(&balance, entry.data() + fieldOffset(statement::structure(), statement::SALDO),
                  sizeof balance);
    }
    DBASE_Fecha(entries);
    found += balance != 0;
  }
  const auto runs = static_cast<double>(state.iterations());
  bareLookUp =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  bareLookUpCpu = (processSeconds() - cpuStart) / runs;
  DBASE_Desconecta(entries);
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(i);
  lookUpRatios(state);
}

// Line and processor seconds a posting took at 10 entries, for the ratios.
double postingAt10 = 0;
double postingCpuAt10 = 0;

void Posting(benchmark::State& state) {
  Data& d = data();
  const auto size = static_cast<std::size_t>(state.range(0));
  Module module(d);
  if (!d.ok || !module.ready()) {
    state.SkipWithError("the tables or the module were not ready");
    return;
  }
  const std::string code = Data::postedCode(size);
  std::vector<std::uint8_t> entry(kRegExtrato, 0);
  const double value = 12.5;
  entry[17] = 1;  // a sale on the account
  std::memcpy(entry.data() + 30, &value, sizeof value);
  std::memcpy(entry.data() + 38, "20261217120000", 14);
  std::memcpy(entry.data() + 57, "7", 1);
  REQDADOS request{};
  std::memcpy(request.Chave, code.c_str(), code.size());
  request.Registro = entry.data();
  double total = 0, cpu = 0;
  bool numbered = true;
  for (auto _ : state) {
    d.restore(size);
    char number[6] = {};
    const double cpuStart = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = module.send(kFazOper, request, param(number));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += processSeconds() - cpuStart;
    state.SetIterationTime(seconds);
    total += seconds;
    // The new entry follows the statement's last one.
    numbered = numbered && result == DADOS_OK && std::atoi(number) == static_cast<int>(size);
  }
  if (!numbered) state.SkipWithError("a posting failed or got the wrong number");
  // The line time holds the flush's wait for the disk; the processor time
  // (the column CPU counts the copies back too) is the steadier figure.
  const double each = total / static_cast<double>(state.iterations());
  const double eachCpu = cpu / static_cast<double>(state.iterations());
  state.counters["posting_cpu_us"] = eachCpu * 1e6;
  if (size == 10) {
    postingAt10 = each;
    postingCpuAt10 = eachCpu;
  } else if (postingAt10 > 0 && postingCpuAt10 > 0) {
    state.counters["ratio_to_10"] = each / postingAt10;
    state.counters["cpu_ratio_to_10"] = eachCpu / postingCpuAt10;
  }
}

}  // namespace

BENCHMARK(BareLookUpCalls);
BENCHMARK(LookUpByCode);
BENCHMARK(Posting)->Arg(10)->Arg(10000)->UseManualTime();

BENCHMARK_MAIN();
