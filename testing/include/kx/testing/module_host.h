// A module host for tests and tools: loads a ".d32" the way the front-end and
// the installer do, sends it DriverProc messages, supplies an idle callback
// and records every call.
//
//   ModuleHost host(checkout.path("testmod.d32"));
//   ASSERT_TRUE(host.start("ImpressoraDeCupom"));   // DM_LOAD, DM_OPEN
//   host.send(0x101, p1, p2);                       // class messages
//   host.finish();                                  // DM_CLOSE, DM_FREE, unload
//
// A module loaded from a checkout folder binds the kxaux32.dll beside it,
// unless the process has one loaded already (the test program must then not
// link kxaux32 itself).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kx/driverproc.h"
#include "kx/platform/library.h"

namespace kx::testing {

// One DriverProc call as the host made it, and its answer.
struct ModuleCall {
  std::uint32_t driverId = 0;
  std::uint32_t message = 0;
  DRVPARAM p1 = 0;
  DRVPARAM p2 = 0;
  std::int32_t result = 0;
};

class ModuleHost {
 public:
  // What DM_LOAD carries as p2.
  enum class LoadInfo {
    kIdle,      // a DRVLOADINFO naming the host's idle callback (the front-end)
    kNullIdle,  // a DRVLOADINFO whose IdleProc is null (the installer)
    kNone,      // p2 null
  };

  // Loads the library (RTLD_LOCAL) and finds `DriverProc`, else `_DriverProc`.
  // A library with neither is unloaded again: loaded() is false.
  explicit ModuleHost(std::string path);
  // Unloads the library if still loaded; sends nothing.
  ~ModuleHost();
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  bool loaded() const { return entry_ != nullptr; }
  const std::string& path() const { return path_; }
  // Why the module is not loaded: "Nao carregou <path>" or
  // "Nao achou DriverProc de <path>"; empty when loaded.
  const std::string& error() const { return error_; }
  // "DriverProc" or "_DriverProc", the name the entry point was found under.
  const std::string& entryName() const { return entryName_; }
  // The instance handle sent with DM_LOAD.
  DRVPARAM instanceHandle() const;

  // An opening as a host makes it: DM_LOAD (a 0 answer unloads at once, no
  // DM_FREE), then DM_OPEN with the class key (a 0 answer sends DM_FREE and
  // unloads). True when the module is open.
  bool start(const char* classKey, LoadInfo info = LoadInfo::kIdle, DRVPARAM openArg = 0);
  // Ends it: DM_CLOSE, DM_FREE, unload.
  void finish();

  // Single messages, sent with the current driver id.
  std::int32_t load(LoadInfo info = LoadInfo::kIdle);
  std::int32_t open(const char* classKey, DRVPARAM openArg = 0);
  std::int32_t close();
  std::int32_t free();
  std::int32_t configure(DRVPARAM parentWindow = 0);
  std::int32_t install();
  std::int32_t remove();
  // Any message. Answers 0 and records nothing when the module is not loaded.
  std::int32_t send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0);
  // Frees the library; later messages answer 0 without reaching it.
  void unload();

  // The driver id sent with every message (1 until changed).
  void setDriverId(std::uint32_t id) { driverId_ = id; }
  std::uint32_t driverId() const { return driverId_; }

  const std::vector<ModuleCall>& calls() const { return calls_; }
  // Just the message numbers of calls(), in order.
  std::vector<std::uint32_t> messages() const;
  void clearCalls() { calls_.clear(); }

  // How often the module called the idle callback while serving a message of
  // this host, and how often it called it outside any message (a fault).
  std::uint32_t idleCalls() const { return idleCalls_; }
  std::uint32_t idleCallsOutsideMessages() const { return idleOutside_; }
  // Runs on every idle call (e.g. to let a simulated device move); null clears.
  void onIdle(std::function<void()> action) { idleAction_ = std::move(action); }
  // The callback given in DRVLOADINFO by LoadInfo::kIdle.
  static IdleProc idleCallback();

 private:
  static void KX_STDCALL idleEntry();
  void idle();

  std::string path_;
  std::string error_;
  std::string entryName_;
  kx::platform::LibraryHandle library_ = nullptr;
  DRIVERPROC entry_ = nullptr;
  std::uint32_t driverId_ = 1;
  DRVLOADINFO loadInfo_{};
  std::string openKey_;
  std::vector<ModuleCall> calls_;
  std::uint32_t idleCalls_ = 0;
  std::uint32_t idleOutside_ = 0;
  std::function<void()> idleAction_;
};

// A pointer as a message parameter: host.send(m, param(&record)).
inline DRVPARAM param(const void* pointer) { return reinterpret_cast<DRVPARAM>(pointer); }

}  // namespace kx::testing
