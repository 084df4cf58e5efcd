// convdata.d32's pharmacy-benefit exchanges, its settings, exchange folders
// and TEMP in a scratch folder on disk (below the working folder, or
// KX_BENCH_DISK_DIR), never a memory file system.
// - UnansweredWait: a 10-second wait for an e-Pharma answer that never comes,
//   on the real clock: the processor share of one core (goal: at most 2 %,
//   counter cpu_share_pct).
// - HundredItems: an authorization answered with 100 items, the 100 items
//   included and the closing of all of them, through DriverProc, against the
//   same two exchanges done with plain calls (write the request file, read the
//   answer file, delete it), the two interleaved coupon by coupon. Both sides
//   meet the same e-Pharma stand-in, whose own work (taking the request,
//   writing the answer) is timed apart and left out of both figures.
//   The module's polls run on the virtual clock, so that its figure is its
//   work and not its pauses; that clock also tells how long the operator
//   waits after the answer is whole, which the processor figures cannot.
//   Counters:
//     module_us, anchor_us   wall time per coupon, the stand-in's left out
//     ratio                  module / anchor (goal: at most 3)
//     wait_after_whole_ms    virtual time from the answer written whole to
//                            the message's return, mean of the two
//                            exchanges; the stand-in answers as soon as the
//                            request is taken, right after a poll, so this
//                            is the longest the module makes anyone wait
//     poll_ms                the module's poll period (goal: the wait no
//                            longer than one period)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_disk.h"
#include "convdata_records.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/module_host.h"
#include "kx/testing/pbm_fake.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/virtual_clock.h"

namespace {

using namespace kx::data;
using kx::bench::wallSeconds;

// The module's wait between two looks at the answer file.
constexpr double kPollMs = 500;

struct Checkout {
  explicit Checkout(const std::string& more) {
    folder.makeFolder("setup");
    folder.makeFolder("temp");
    folder.makeFolder("env");
    folder.makeFolder("rec");
    KXAUX_SetPath(PATH_SETUP, folder.windowsPath("setup\\").c_str());
    KXAUX_SetPath(PATH_STATE, folder.windowsPath("setup\\").c_str());
    std::ofstream(folder.nativePath("setup/korvanix.ini"), std::ios::binary)
        << "[Convenio Padrao]\r\nUsaEPharma=1\r\nUsaVidaLink=0\r\n"
        << more << "EPComandoAtivacao=\r\nEPArquivoTX=" << tx << "\r\nEPArquivoRX=" << rx << "\r\n";
  }
  kx::bench::DiskFolder folder{"convdata"};
  kx::testing::ScopedEnv temp{"TMP", folder.nativePath("temp")};
  std::string tx = folder.windowsPath("env\\x.txt");
  std::string rx = folder.windowsPath("rec\\x.txt");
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

// The e-Pharma stand-in, with the time it spends and the virtual tick at
// which it last wrote an answer whole.
class TimedStandIn {
 public:
  TimedStandIn(const Checkout& checkout, const kx::testing::VirtualClock& clock)
      : fake_(checkout.tx, checkout.rx), clock_(clock) {}
  void serve() {
    const double start = wallSeconds();
    if (fake_.serve()) answeredAt_ = clock_.now();
    seconds_ += wallSeconds() - start;
  }
  kx::testing::EPharmaFake& fake() { return fake_; }
  double seconds() const { return seconds_; }
  std::uint32_t answeredAt() const { return answeredAt_; }

 private:
  kx::testing::EPharmaFake fake_;
  const kx::testing::VirtualClock& clock_;
  double seconds_ = 0;
  std::uint32_t answeredAt_ = 0;
};

// The anchor's side of one exchange with plain calls: the request written,
// the answer (made by the stand-in, untimed) read and deleted. Seconds.
double plainExchange(const std::string& txFile, const std::string& rxFile,
                     const std::string& request, TimedStandIn& standIn, std::vector<char>* answer) {
  double start = wallSeconds();
  std::FILE* out = std::fopen(txFile.c_str(), "wb");
  const bool written = out != nullptr &&
                       std::fwrite(request.data(), 1, request.size(), out) == request.size() &&
                       std::fclose(out) == 0;
  double took = wallSeconds() - start;
  standIn.serve();
  start = wallSeconds();
  std::FILE* in = std::fopen(rxFile.c_str(), "rb");
  std::size_t read = 0;
  if (in != nullptr) {
    read = std::fread(answer->data(), 1, answer->size(), in);
    std::fclose(in);
  }
  const bool deleted = std::remove(rxFile.c_str()) == 0;
  took += wallSeconds() - start;
  return written && deleted && read > 0 ? took : -1;
}

void HundredItems(benchmark::State& state) {
  Checkout checkout("");
  kx::testing::VirtualClock clock;
  kx::testing::ModuleHost host(std::string(KX_BENCH_STAGE_DIR) + "/convdata.d32");
  TimedStandIn standIn(checkout, clock);
  host.onIdle([&] { standIn.serve(); });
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
  const std::string txFile = checkout.folder.nativePath("env/x.txt");
  const std::string rxFile = checkout.folder.nativePath("rec/x.txt");
  std::vector<char> answer(64 * 1024);  // room for any answer, made once
  double module = 0, anchor = 0, waited = 0, longest = 0;
  std::size_t exchanges = 0;
  for (auto _ : state) {
    standIn.fake().script({authorization, {}});
    char card[] = "1234";
    char text[128] = {};
    REQPBM request{};
    request.Cartao = card;
    request.Autorizacao = text;
    const double standInBefore = standIn.seconds();
    const double start = wallSeconds();
    if (host.send(DrvCONVENIO_PBMAutoriza, param(&request)) != 0) {
      state.SkipWithError("authorization failed");
      break;
    }
    const double authorizationWait = clock.now() - standIn.answeredAt();
    for (std::string& ean : eans) {
      request.EAN = ean.c_str();
      request.Quantidade = 1;
      host.send(DrvCONVENIO_PBMIncluiItem, param(&request));
    }
    if (host.send(DrvCONVENIO_PBMFinaliza, 0, param(&request)) != 0) {
      state.SkipWithError("closing failed");
      break;
    }
    const double closingWait = clock.now() - standIn.answeredAt();
    const double ours = wallSeconds() - start - (standIn.seconds() - standInBefore);
    module += ours;
    state.SetIterationTime(ours);
    waited += authorizationWait + closingWait;
    longest = std::max({longest, authorizationWait, closingWait});
    exchanges += 2;

    // The same two requests, as the module wrote them, and the same answers.
    const auto& requests = standIn.fake().requests();
    const std::string authorizationRequest = requests[requests.size() - 2];
    const std::string closingRequest = requests.back();
    standIn.fake().script({authorization, {}});
    const double a = plainExchange(txFile, rxFile, authorizationRequest, standIn, &answer);
    const double b = plainExchange(txFile, rxFile, closingRequest, standIn, &answer);
    if (a < 0 || b < 0) {
      state.SkipWithError("the plain exchange failed");
      break;
    }
    anchor += a + b;
  }
  host.finish();
  const auto n = static_cast<double>(state.iterations());
  if (n == 0 || anchor <= 0 || exchanges == 0) return;
  state.counters["module_us"] = module / n * 1e6;
  state.counters["anchor_us"] = anchor / n * 1e6;
  state.counters["ratio"] = module / anchor;
  state.counters["wait_after_whole_ms"] = waited / static_cast<double>(exchanges);
  state.counters["wait_after_whole_max_ms"] = longest;
  state.counters["poll_ms"] = kPollMs;
}
BENCHMARK(HundredItems)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
