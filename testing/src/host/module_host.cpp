#include "kx/testing/module_host.h"

#include <algorithm>
#include <utility>

namespace kx::testing {
namespace {

// The idle callback carries no context: it belongs to the host whose message
// is being served on this thread, or, outside any message, to the newest host.
thread_local ModuleHost* servingHost = nullptr;
thread_local std::vector<ModuleHost*> livingHosts;

}  // namespace

ModuleHost::ModuleHost(std::string path) : path_(std::move(path)) {
  livingHosts.push_back(this);
  library_ = kx::platform::loadLibrary(path_.c_str());
  if (library_ == nullptr) {
    error_ = "Nao carregou " + path_;
    return;
  }
  for (const char* name : {"DriverProc", "_DriverProc"}) {
    void* proc = kx::platform::libraryProc(library_, name);
    if (proc != nullptr) {
      entry_ = reinterpret_cast<DRIVERPROC>(proc);
      entryName_ = name;
      return;
    }
  }
  // Neither name: not a module.
  error_ = "Nao achou DriverProc de " + path_;
  kx::platform::freeLibrary(library_);
  library_ = nullptr;
}

ModuleHost::~ModuleHost() {
  unload();
  livingHosts.erase(std::remove(livingHosts.begin(), livingHosts.end(), this), livingHosts.end());
  if (servingHost == this) servingHost = nullptr;
}

DRVPARAM ModuleHost::instanceHandle() const { return reinterpret_cast<DRVPARAM>(library_); }

IdleProc ModuleHost::idleCallback() { return &ModuleHost::idleEntry; }

void KX_STDCALL ModuleHost::idleEntry() {
  if (servingHost != nullptr) {
    servingHost->idle();
  } else if (!livingHosts.empty()) {
    ++livingHosts.back()->idleOutside_;
  }
}

void ModuleHost::idle() {
  ++idleCalls_;
  if (idleAction_) idleAction_();
}

std::int32_t ModuleHost::send(std::uint32_t message, DRVPARAM p1, DRVPARAM p2) {
  if (entry_ == nullptr) return 0;
  ModuleHost* const outer = servingHost;
  servingHost = this;
  const std::int32_t result = entry_(driverId_, message, p1, p2);
  servingHost = outer;
  calls_.push_back(ModuleCall{driverId_, message, p1, p2, result});
  return result;
}

std::int32_t ModuleHost::load(LoadInfo info) {
  if (info == LoadInfo::kNone) return send(DM_LOAD, instanceHandle(), 0);
  loadInfo_.Size = sizeof(DRVLOADINFO);
  loadInfo_.Idle = info == LoadInfo::kIdle ? idleCallback() : nullptr;
  return send(DM_LOAD, instanceHandle(), reinterpret_cast<DRVPARAM>(&loadInfo_));
}

std::int32_t ModuleHost::open(const char* classKey, DRVPARAM openArg) {
  // The key text must stay valid while the module may look at it.
  DRVPARAM key = 0;
  if (classKey != nullptr) {
    openKey_ = classKey;
    key = reinterpret_cast<DRVPARAM>(openKey_.c_str());
  }
  return send(DM_OPEN, key, openArg);
}

std::int32_t ModuleHost::close() { return send(DM_CLOSE); }
std::int32_t ModuleHost::free() { return send(DM_FREE); }
std::int32_t ModuleHost::configure(DRVPARAM parentWindow) {
  return send(DM_CONFIGURE, parentWindow);
}
std::int32_t ModuleHost::install() { return send(DM_INSTALL); }
std::int32_t ModuleHost::remove() { return send(DM_REMOVE); }

bool ModuleHost::start(const char* classKey, LoadInfo info, DRVPARAM openArg) {
  if (!loaded()) return false;
  if (load(info) == 0) {
    unload();
    return false;
  }
  if (open(classKey, openArg) == 0) {
    free();
    unload();
    return false;
  }
  return true;
}

void ModuleHost::finish() {
  if (!loaded()) return;
  close();
  free();
  unload();
}

void ModuleHost::unload() {
  if (library_ != nullptr) kx::platform::freeLibrary(library_);
  library_ = nullptr;
  entry_ = nullptr;
}

std::vector<std::uint32_t> ModuleHost::messages() const {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(calls_.size());
  for (const ModuleCall& c : calls_) numbers.push_back(c.message);
  return numbers;
}

}  // namespace kx::testing
