// A SiTef transaction through tefsock32.dll against the SiTef server
// stand-in, the caller polling RecebeTrnSiTef without pause, beside a raw TCP
// round trip of the same bytes (a bare peer that reads a frame by its length
// word and answers as many bytes), the two interleaved in one run so that
// the machine's load weighs on both alike.
//
// TEMP, where every transaction stores its sequence number, is a folder on
// disk as at a shop (below the working folder, or KX_BENCH_DISK_DIR), never
// a memory file system. Goal: `ratio` (transaction / raw round trip) at most
// 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_disk.h"
#include "kx/platform/environment.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/platform/socket.h"
#include "kx/tefsock32/api.h"
#include "kx/testing/sitef_server.h"

namespace {

namespace plat = kx::platform;
namespace fs = std::filesystem;

constexpr const char* kPayload = "VALOR=2590|PARCELAS=1|CARTAO=4111111111111111";

bool RecvAll(plat::SocketHandle s, void* p, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(p);
  std::size_t got = 0;
  while (got < n) {
    const std::int32_t r = plat::socketRecv(s, out + got, n - got, 5000, false);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

class RawPeer {
 public:
  RawPeer() {
    listener_ = plat::tcpListen(plat::kLoopbackIpv4, 0, &port_);
    thread_ = std::thread([this] { Serve(); });
    client_ = plat::tcpConnect(plat::kLoopbackIpv4, port_, 1000);
  }
  ~RawPeer() {
    plat::socketClose(client_);
    thread_.join();
    plat::socketClose(listener_);
  }
  void RoundTrip(const std::vector<std::uint8_t>& frame, std::vector<std::uint8_t>* answer) {
    plat::socketSend(client_, frame.data(), frame.size(), nullptr, 0, 5000);
    RecvAll(client_, answer->data(), frame.size());
  }

 private:
  void Serve() {
    const plat::SocketHandle s = plat::tcpAccept(listener_, 5000);
    std::vector<std::uint8_t> frame(70000);
    for (;;) {
      if (!RecvAll(s, frame.data(), 2)) break;
      const std::size_t length = frame[0] | frame[1] << 8;
      if (!RecvAll(s, frame.data() + 2, length)) break;
      plat::socketSend(s, frame.data(), length + 2, nullptr, 0, 5000);
    }
    plat::socketClose(s);
  }
  plat::SocketHandle listener_ = plat::kInvalidSocket, client_ = plat::kInvalidSocket;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// The library loaded from the stage, its settings and TEMP in a scratch
// folder on disk.
class ClientSetup {
 public:
  // withNumberFile false: TEMP names no usable folder, so no number is
  // stored and the figure is the exchange alone.
  explicit ClientSetup(bool withNumberFile) {
    server_.setKeepLog(false);
    std::ofstream(folder_.native() / "tefsock32.ini")
        << "[tefsock32]\r\nPORTA_SITEF=" << server_.port() << "\r\n";
    const std::string temp = plat::windowsForm(folder_.native().string());
    plat::setEnvironment("TEMP",
                         withNumberFile ? temp.c_str() : (temp + std::string(300, 'x')).c_str());
    saved_ = fs::current_path();
    fs::current_path(folder_.native());
    library_ = plat::loadLibrary((std::string(KX_BENCH_STAGE_DIR) + "/tefsock32.dll").c_str());
    conecta = Proc<decltype(&ConectaSiTef)>("ConectaSiTef");
    enviaTrn = Proc<decltype(&EnviaTrnSiTef)>("EnviaTrnSiTef");
    recebeTrn = Proc<decltype(&RecebeTrnSiTef)>("RecebeTrnSiTef");
    desconecta = Proc<decltype(&DesconectaSiTef)>("DesconectaSiTef");
  }
  ~ClientSetup() {
    if (desconecta != nullptr) desconecta();
    plat::freeLibrary(library_);
    fs::current_path(saved_);
  }
  bool Ready() const { return conecta != nullptr && enviaTrn && recebeTrn && desconecta; }

  decltype(&ConectaSiTef) conecta = nullptr;
  decltype(&EnviaTrnSiTef) enviaTrn = nullptr;
  decltype(&RecebeTrnSiTef) recebeTrn = nullptr;
  decltype(&DesconectaSiTef) desconecta = nullptr;

 private:
  template <typename T>
  T Proc(const char* name) {
    return library_ != nullptr ? reinterpret_cast<T>(plat::libraryProc(library_, name)) : nullptr;
  }
  kx::bench::DiskFolder folder_{"sitef"};
  fs::path saved_;
  kx::testing::SiTefServer server_;
  plat::LibraryHandle library_ = nullptr;
};

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Each iteration: one raw round trip, then one transaction; the iteration's
// time is the transaction's, the counters give both and their ratio.
void BM_TransactionBesideRawRoundTrip(benchmark::State& state) {
  RawPeer peer;
  ClientSetup client(state.range(0) != 0);
  if (!client.Ready() || client.conecta("127.0.0.1", "00000123", 1, 0) != 0) {
    state.SkipWithError("tefsock32.dll does not load or connect");
    return;
  }
  std::string payload = kPayload;
  std::vector<std::uint8_t> frame(32 + payload.size()), answer(frame.size());
  frame[0] = static_cast<std::uint8_t>(frame.size() - 2);
  char reply[256];
  std::int16_t code = 0, value = 0;
  double raw = 0, transactions = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    peer.RoundTrip(frame, &answer);
    raw += Seconds(start);
    start = std::chrono::steady_clock::now();
    client.enviaTrn(3, 2590, 1, payload.data(), static_cast<std::uint16_t>(payload.size()),
                    "CAIXA001");
    std::int32_t got = 0;
    while ((got = client.recebeTrn(reply, sizeof reply, &code, &value)) == 0) {
    }
    const double took = Seconds(start);
    transactions += took;
    state.SetIterationTime(took);
    if (got < 0) {
      state.SkipWithError("the exchange failed");
      break;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  if (n == 0 || raw <= 0) return;
  state.counters["raw_us"] = raw / n * 1e6;
  state.counters["transaction_us"] = transactions / n * 1e6;
  state.counters["ratio"] = transactions / raw;
}
// Argument 1: the sequence number stored in TEMP at every transaction, as
// always; 0: no number file (the exchange alone).
BENCHMARK(BM_TransactionBesideRawRoundTrip)->Arg(1)->Arg(0)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
