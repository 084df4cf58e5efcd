// convdata.d32's pharmacy-benefit exchanges.
// - UnansweredWait: a 10-second wait for an e-Pharma answer that never comes,
//   on the real clock: the processor share of one core (goal: at most 2 %,
//   counter cpu_share_pct).
// - HundredItems: an authorization answered with 100 items and the closing of
//   all of them, through DriverProc with the stand-in on the virtual clock,
//   against the raw write and read of the same bytes (goal: at most 2x,
//   counter ratio_to_raw).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "convdata_records.h"
#include "kx/kxaux/profile.h"
#include "kx/platform/file.h"
#include "kx/platform/fs.h"
#include "kx/testing/module_host.h"
#include "kx/testing/pbm_fake.h"
#include "kx/testing/temp_folder.h"
#include "kx/testing/virtual_clock.h"

namespace {

using namespace kx::data;

struct Checkout {
  explicit Checkout(const std::string& more) {
    KXAUX_SetPath(PATH_SETUP, setup.windows().c_str());
    KXAUX_SetPath(PATH_STATE, setup.windows().c_str());
    exchange.makeFolder("env");
    exchange.makeFolder("rec");
    tx = exchange.windowsPath("env\\x.txt");
    rx = exchange.windowsPath("rec\\x.txt");
    setup.write("korvanix.ini", "[Convenio Padrao]\r\nUsaEPharma=1\r\nUsaVidaLink=0\r\n" + more +
                                    "EPComandoAtivacao=\r\nEPArquivoTX=" + tx +
                                    "\r\nEPArquivoRX=" + rx + "\r\n");
  }
  kx::testing::TempFolder setup;
  kx::testing::TempFolder exchange;
  std::string tx;
  std::string rx;
};

template <typename T>
DRVPARAM param(T* p) {
  return reinterpret_cast<DRVPARAM>(p);
}

void UnansweredWait(benchmark::State& state) {
  Checkout checkout("EPTimeOut=10000\r\n");
  kx::testing::ModuleHost host(std::string(KX_BENCH_STAGE_DIR) + "/convdata.d32");
  if (!host.start("Dados") || host.send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA) != 0) {
    state.SkipWithError("convdata.d32 did not start");
    return;
  }
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    char card[] = "1234";
    char text[128] = {};
    REQPBM request{};
    request.Cartao = card;
    request.Autorizacao = text;
    const double cpuStart = processSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(host.send(DrvCONVENIO_PBMAutoriza, param(&request)));
    cpu += processSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  state.counters["cpu_share_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
  host.finish();
}
BENCHMARK(UnansweredWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The raw cost: the answer written and read back, the closing written and
// read back, through the platform.
double rawSeconds(const std::string& path, std::size_t answerBytes, std::size_t closingBytes) {
  namespace kp = kx::platform;
  const std::string answer(answerBytes, 'a');
  const std::string closing(closingBytes, 'c');
  std::string buffer(std::max(answerBytes, closingBytes), '\0');
  const auto start = std::chrono::steady_clock::now();
  for (const std::string* bytes : {&answer, &closing}) {
    kp::FileHandle h = kp::openFile(path.c_str(), kp::kAccessWrite, kp::kShareNone,
                                    kp::Disposition::kCreateAlways);
    std::uint32_t done = 0;
    kp::writeFile(h, bytes->data(), static_cast<std::uint32_t>(bytes->size()), &done);
    kp::closeFile(h);
    h = kp::openFile(path.c_str(), kp::kAccessRead, kp::kShareRead, kp::Disposition::kOpenExisting);
    kp::readFile(h, buffer.data(), static_cast<std::uint32_t>(bytes->size()), &done);
    kp::closeFile(h);
    kp::deleteFile(path.c_str());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void HundredItems(benchmark::State& state) {
  Checkout checkout("");
  kx::testing::VirtualClock clock;
  kx::testing::ModuleHost host(std::string(KX_BENCH_STAGE_DIR) + "/convdata.d32");
  kx::testing::EPharmaFake fake(checkout.tx, checkout.rx);
  host.onIdle([&] { fake.serve(); });
  if (!host.start("Dados") || host.send(DrvCONVENIO_PBMSeleciona, PBM_EPHARMA) != 0) {
    state.SkipWithError("convdata.d32 did not start");
    return;
  }
  kx::testing::PbmScriptAnswer authorization;
  std::vector<std::string> eans;
  for (int i = 0; i < 100; ++i) {
    eans.push_back(std::to_string(7890000000000LL + i));
    authorization.items.push_back(kx::testing::ePharmaItem(eans.back(), 1, 100, 0, 100, "I"));
  }
  std::size_t answerBytes = 69;
  for (const std::string& item : authorization.items) answerBytes += item.size() + 2;
  const std::size_t closingBytes = 31 + 100 * 80;
  double module = 0;
  double raw = 0;
  for (auto _ : state) {
    fake.script({authorization, {}});
    char card[] = "1234";
    char text[128] = {};
    REQPBM request{};
    request.Cartao = card;
    request.Autorizacao = text;
    const auto start = std::chrono::steady_clock::now();
    if (host.send(DrvCONVENIO_PBMAutoriza, param(&request)) != 0) {
      state.SkipWithError("authorization failed");
      break;
    }
    for (std::string& ean : eans) {
      request.EAN = ean.c_str();
      request.Quantidade = 1;
      host.send(DrvCONVENIO_PBMIncluiItem, param(&request));
    }
    if (host.send(DrvCONVENIO_PBMFinaliza, 0, param(&request)) != 0) {
      state.SkipWithError("closing failed");
      break;
    }
    module += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    raw += rawSeconds(checkout.exchange.windowsPath("raw.txt"), answerBytes, closingBytes);
  }
  state.counters["ratio_to_raw"] = raw > 0 ? module / raw : 0;
  host.finish();
}
BENCHMARK(HundredItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
