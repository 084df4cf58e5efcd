/*
 * Opens drivers by class key and shares one loaded module among the openings of the same key. A
 * handle is an index into the handle slots; its slot names a module slot, which holds the library,
 * its entry point and the number of openings. The first opening sends DM_LOAD and then DM_OPEN,
 * and the last close sends DM_CLOSE and then DM_FREE before the library is unloaded. Messages in
 * between reach the module through the handle. All of this state sits in the one Tables object.
 */
#include "kx/devsetup/driver_manager.h"

#include <array>
#include <cstring>

#include "kx/fiscal/libload.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/profile.h"
#include "kx/storeaccess/wrappers.h"

namespace kx::devsetup {
namespace {

constexpr const char* kTag = "KXDRV";
constexpr std::size_t kKeptKeyLength = 40;

// One opening of a class. driverId goes with each message sent through the handle, so the module
// can tell its openings apart.
struct HandleSlot {
  std::int32_t moduleSlot = 0;  // 0: free
  std::uint32_t driverId = 0;
};

// openCount is still 0 between the load and the first DM_OPEN that succeeds, which is why the
// search for a free slot also looks at instance.
struct ModuleSlot {
  kx::fiscal::LIBHANDLE instance = nullptr;
  std::int32_t openCount = 0;  // 0: free
  DRIVERPROC entry = nullptr;
  std::string key;
};

// Slot 0 is left out so that 0 can mean "no slot" in moduleSlot and "not opened" as a handle.
struct Tables {
  std::array<HandleSlot, kHandleSlots + 1> handles{};  // [0] unused
  std::array<ModuleSlot, kModuleSlots + 1> modules{};  // [0] unused
  std::uint32_t lastId = 0;
};

Tables& tables() {
  static Tables instance;
  return instance;
}

// Class keys compare as Windows compares them: ASCII letters folded.
bool sameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool hasBackslash(std::string_view text) { return text.find('\\') != std::string_view::npos; }

// Where the module of a class lies, or nothing when the value names no file
// that fits (the caller logs the load failure with `shown`).
std::optional<std::string> modulePath(std::string_view value) {
  // A value with a backslash is used as a path just as written. A bare name is converted first:
  // libpos.dll becomes pos.d32 in the program folder.
  if (hasBackslash(value)) {
    if (value.size() > kMaxPathLength) return std::nullopt;
    return std::string(value);
  }
  const auto fileName = KXDRV_ModuleFileName(value);
  if (!fileName) return std::nullopt;
  char folder[kPathFullDirRoom] = {};
  KXAUX_GetPath(PATH_PROGRAM, folder);
  PathFullDir(folder);
  if (folder[0] == '\0') return std::nullopt;
  std::string path = std::string(folder) + *fileName;
  if (path.size() > kMaxPathLength) return std::nullopt;
  return path;
}

// The text a class key stands for: the path after a leading backslash, or
// the class's `Drivers` value (read in full, so a long one is refused rather
// than cut). Nothing for a class without a value.
std::optional<std::string> driversValue(const char* classKey) {
  if (classKey[0] == '\\') return std::string(classKey + 1);
  // Another setup file may be selected at this point, as LeEntradaInf leaves kxdrv.inf selected.
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  char value[1024] = {};
  KXAUX_GetProfileString("Drivers", classKey, "", value, sizeof value);
  if (value[0] == '\0') return std::nullopt;
  return std::string(value);
}

struct Loaded {
  kx::fiscal::LIBHANDLE instance = nullptr;
  DRIVERPROC entry = nullptr;
};

// Loads the module and finds its entry point, logging why when it cannot.
std::optional<Loaded> loadModule(const std::string& value) {
  const auto path = modulePath(value);
  // When no path could be formed, the log line names the raw value instead.
  const std::string& shown = path ? *path : value;
  kx::fiscal::LIBHANDLE instance = path ? kx::fiscal::LibLoad(path->c_str()) : nullptr;
  if (instance == nullptr) {
    KXAUX_PRINTFERRO(kTag, "Nao carregou %s", shown.c_str());
    return std::nullopt;
  }
  void* entry = kx::fiscal::LibGetProc(instance, "DriverProc");
  // Some compilers export C functions with a leading underscore.
  if (entry == nullptr) entry = kx::fiscal::LibGetProc(instance, "_DriverProc");
  if (entry == nullptr) {
    KXAUX_PRINTFERRO(kTag, "Nao achou DriverProc de %s", shown.c_str());
    // The caller gets no instance to free on this way out, so it is freed here.
    kx::fiscal::LibFree(instance);
    return std::nullopt;
  }
  return Loaded{instance, reinterpret_cast<DRIVERPROC>(entry)};
}

// Resetting the slot drops the entry pointer, which is no longer valid after LibFree, and marks
// the slot free.
void unload(ModuleSlot& module) {
  kx::fiscal::LibFree(module.instance);
  module = ModuleSlot{};
}

// The range test comes first, so no handle can index outside the table; it also turns away the 0
// of a failed open.
bool inUse(std::int32_t handle) {
  if (handle < 1 || handle > kHandleSlots) return false;
  const HandleSlot& slot = tables().handles[handle];
  return slot.moduleSlot != 0 && tables().modules[slot.moduleSlot].openCount > 0;
}

}  // namespace

// Takes a driver id, a free handle, and then the module slot already open for this key or a newly
// loaded one. The handle slot is filled only after DM_OPEN succeeds, so a failure on the way
// leaves no handle taken. The id is used up even when the open fails.
std::int32_t KXDRV_OpenDriver(const char* classKey, DRVPARAM openArgument) {
  if (classKey == nullptr) return 0;
  Tables& t = tables();
  // The counter skips 0 when it wraps: after UINT32_MAX comes 1.
  t.lastId = t.lastId == UINT32_MAX ? 1 : t.lastId + 1;
  const std::uint32_t id = t.lastId;

  std::int32_t handle = 0;
  for (std::int32_t i = 1; i <= kHandleSlots && handle == 0; ++i) {
    if (t.handles[i].moduleSlot == 0) handle = i;
  }
  if (handle == 0) return 0;

  // The shortened key is the one compared and passed with DM_OPEN; driversValue gets the full
  // classKey, since that may be a path.
  const std::string key = std::string(classKey).substr(0, kKeptKeyLength);
  std::int32_t moduleSlot = 0;
  for (std::int32_t i = 1; i <= kModuleSlots && moduleSlot == 0; ++i) {
    const ModuleSlot& m = t.modules[i];
    if (m.openCount != 0 && sameKey(m.key, key)) moduleSlot = i;
  }

  if (moduleSlot == 0) {
    for (std::int32_t i = 1; i <= kModuleSlots && moduleSlot == 0; ++i) {
      if (t.modules[i].openCount == 0 && t.modules[i].instance == nullptr) moduleSlot = i;
    }
    if (moduleSlot == 0) return 0;
    const auto value = driversValue(classKey);
    if (!value) return 0;
    const auto loaded = loadModule(*value);
    if (!loaded) return 0;
    DRVLOADINFO info{8, nullptr};
    // An answer of 0 refuses the load. The library is then freed without DM_FREE, and no slot has
    // been filled yet.
    if (loaded->entry(id, DM_LOAD, reinterpret_cast<DRVPARAM>(loaded->instance),
                      reinterpret_cast<DRVPARAM>(&info)) == 0) {
      kx::fiscal::LibFree(loaded->instance);
      return 0;
    }
    // Stored with openCount 0, which lets the failure branch below recognise a module that this
    // call loaded.
    t.modules[moduleSlot] = ModuleSlot{loaded->instance, 0, loaded->entry, key};
  }

  ModuleSlot& module = t.modules[moduleSlot];
  if (module.entry(id, DM_OPEN, reinterpret_cast<DRVPARAM>(module.key.c_str()), openArgument) !=
      0) {
    ++module.openCount;
    t.handles[handle] = HandleSlot{moduleSlot, id};
    return handle;
  }
  // Other openings keep the module loaded; only one without any is freed again.
  if (module.openCount == 0) {
    module.entry(id, DM_FREE, 0, 0);
    unload(module);
  }
  return 0;
}

// DM_CLOSE's answer is returned but not acted on: the handle is freed even when it is 0. It is
// kept in result because the module may be unloaded before the return.
std::int32_t KXDRV_CloseDriver(std::int32_t handle) {
  if (!inUse(handle)) return 0;
  Tables& t = tables();
  HandleSlot& slot = t.handles[handle];
  ModuleSlot& module = t.modules[slot.moduleSlot];
  const std::uint32_t id = slot.driverId;
  const std::int32_t result = module.entry(id, DM_CLOSE, 0, 0);
  --module.openCount;
  slot = HandleSlot{};
  if (module.openCount == 0) {
    module.entry(id, DM_FREE, 0, 0);
    unload(module);
  }
  return result;
}

// A result of 0 is ambiguous: the handle may not be in use, or the module itself may have answered
// 0.
std::int32_t KXDRV_SendDriverMessage(std::int32_t handle, std::uint32_t message, DRVPARAM p1,
                                     DRVPARAM p2) {
  if (!inUse(handle)) return 0;
  const HandleSlot& slot = tables().handles[handle];
  return tables().modules[slot.moduleSlot].entry(slot.driverId, message, p1, p2);
}

// Uses no handle, module slot or driver id. An empty value is refused first because
// KXDRV_ModuleFileName would turn it into ".d32".
bool KXDRV_ProbeModule(std::string_view value) {
  if (value.empty()) return false;
  const auto loaded = loadModule(std::string(value));
  if (!loaded) return false;
  kx::fiscal::LibFree(loaded->instance);
  return true;
}

// After UINT32_MAX - 1, for example, the next two openings get UINT32_MAX and 1.
void KXDRV_SetLastDriverIdForTest(std::uint32_t lastId) { tables().lastId = lastId; }

}  // namespace kx::devsetup
