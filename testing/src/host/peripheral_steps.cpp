#include "kx/testing/peripheral_steps.h"

#include "kx/platform/clock.h"
#include "kx/testing/module_host.h"

namespace kx::testing {
namespace {

// The shared numbers of the scale and reader message sets.
constexpr std::uint32_t kAbre = 0x101;
constexpr std::uint32_t kFecha = 0x102;
constexpr std::uint32_t kHabilita = 0x10a;
constexpr std::uint32_t kLePeso = 0x10d;
constexpr std::uint32_t kLeCodigo = 0x111;
constexpr std::int32_t kStable = 0;
constexpr std::uint32_t kPollMs = 100;

bool openDevice(ModuleHost& host, const char* classKey, std::ostream& out) {
  if (!host.loaded()) {
    out << host.error() << "\n";
    return false;
  }
  if (!host.start(classKey)) {
    out << "DM_OPEN recusado\n";
    return false;
  }
  const std::int32_t opened = host.send(kAbre);
  out << "abre: " << opened << "\n";
  if (opened != 0) {
    host.finish();
    return false;
  }
  host.send(kHabilita, 1);
  return true;
}

}  // namespace

int runScaleModule(const std::string& modulePath, std::uint32_t seconds, std::ostream& out) {
  ModuleHost host(modulePath);
  if (!openDevice(host, "BalancaDeCaixa", out)) return 2;
  const std::uint32_t start = platform::realTickCount();
  std::int32_t lastStatus = -100;
  double lastWeight = -1;
  bool stable = false;
  while (!stable && platform::tickDiff(platform::realTickCount(), start) <
                        static_cast<std::int32_t>(seconds * 1000)) {
    double weight = 0;
    const std::int32_t status = host.send(kLePeso, param(&weight));
    if (status != lastStatus || weight != lastWeight) {
      out << "lepeso: " << status << " peso " << weight << "\n" << std::flush;
      lastStatus = status;
      lastWeight = weight;
    }
    stable = status == kStable;
    if (!stable) platform::sleepMs(kPollMs);
  }
  host.send(kHabilita, 0);
  host.send(kFecha);
  host.finish();
  return stable ? 0 : 1;
}

int runReaderModule(const std::string& modulePath, std::uint32_t seconds, std::ostream& out) {
  ModuleHost host(modulePath);
  if (!openDevice(host, "LeitoraDeBarras", out)) return 2;
  const std::uint32_t start = platform::realTickCount();
  int codes = 0;
  while (platform::tickDiff(platform::realTickCount(), start) <
         static_cast<std::int32_t>(seconds * 1000)) {
    char code[200] = {};
    const std::int32_t length = host.send(kLeCodigo, sizeof code - 1, param(code));
    if (length >= 0) {
      out << "lecodigo: " << length << " [" << code << "]\n" << std::flush;
      ++codes;
    } else {
      platform::sleepMs(kPollMs);
    }
  }
  host.send(kHabilita, 0);
  host.send(kFecha);
  host.finish();
  return codes > 0 ? 0 : 1;
}

}  // namespace kx::testing
