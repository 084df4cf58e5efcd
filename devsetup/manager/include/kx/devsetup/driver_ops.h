// The four driver operations the installer's windows call, the change that
// combines them, and the installable-driver list kxdrv.inf. Each operation
// opens and closes the class, so no module stays loaded between them.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/dialog.h"

namespace kx::devsetup {

inline constexpr const char* kDriversSection = "Drivers";
inline constexpr const char* kDescriptionSection = "Descricao";
inline constexpr const char* kDriverListFile = "kxdrv.inf";

// The folder (null: PATH_PROGRAM) with a trailing backslash, then the file
// name (null: "kxdrv.inf"). Empty when the path would pass kMaxPathLength.
std::string MontaCaminhoInf(const char* directory = nullptr, const char* fileName = nullptr);

// One entry of kxdrv.inf.
struct DriverEntry {
  std::string description;  // Windows-1252, as written in the file
  std::string moduleFile;   // empty when the module name does not fit
};

// Entry n (key "%03u" of n + 1) of the class's section in the kxdrv.inf of
// `directory` (null: PATH_PROGRAM). False when the key is missing or empty.
bool LeEntradaInf(std::uint32_t n, const char* classKey, DriverEntry* entry,
                  const char* directory = nullptr);

enum class StatusMode { kTest, kRead };

struct DriverStatus {
  std::string description;  // "Não Instalado", the `Descricao` value or "Sem Descrição"
  std::string moduleFile;   // lower case; empty when none
};

// Whether `Drivers` holds a value for the class; in read mode also fills `status`.
bool LeStatusDriver(const char* classKey, DriverStatus* status, StatusMode mode);

// Writes the keys, then DM_INSTALL; erases them again when the module cannot
// be opened. 1 or 0.
std::int32_t InstalaDriver(const char* classKey, const char* description, const char* moduleFile);
// DM_REMOVE when the module opens, then the keys are erased. Always 1.
std::int32_t RemoveDriver(const char* classKey);
// DM_CONFIGURE with `parent` as p1. 1, or 0 when the module cannot be opened.
std::int32_t ConfiguraDriver(kx::platform::WindowHandle parent, const char* classKey);

// The add-driver dialog's confirm: entry n of kxdrv.inf replaces the class's
// driver and is configured. The new file is checked to be a module before the
// old driver is removed, so a bad file changes nothing. 1 when installed.
std::int32_t AlteraDriver(const char* classKey, std::uint32_t n, kx::platform::WindowHandle parent);

}  // namespace kx::devsetup
