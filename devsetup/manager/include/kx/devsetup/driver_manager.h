// The installer's driver manager: loads a device class's module, binds its
// DriverProc and keeps it loaded while openings of it live. No windows.
//
// One thread (the installer's user-interface thread): the tables and the
// driver id counter are process-wide and unlocked.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/driverproc.h"

namespace kx::devsetup {

// Room of the text that holds a module file name, with its terminator: a
// name whose file name does not fit is refused, never cut.
inline constexpr std::size_t kModuleFileRoom = 40;
// Longest path or `Drivers` value the manager loads from.
inline constexpr std::size_t kMaxPathLength = 255;

inline constexpr std::int32_t kHandleSlots = 80;
inline constexpr std::int32_t kModuleSlots = 40;

// The module's file name: a leading "lib" (lower case, at the very start) is
// dropped, the rest cut at its first '.', and ".d32" added. Nothing when the
// result would not fit in kModuleFileRoom.
std::optional<std::string> KXDRV_ModuleFileName(std::string_view moduleName);

// Opens the class: a driver handle 1..80, or 0. `openArgument` is p2 of DM_OPEN.
std::int32_t KXDRV_OpenDriver(const char* classKey, DRVPARAM openArgument = 0);
// DM_CLOSE's answer, or 0 for a handle not in use.
std::int32_t KXDRV_CloseDriver(std::int32_t handle);
// The module's answer, or 0 for a handle outside 1..80 or not in use.
std::int32_t KXDRV_SendDriverMessage(std::int32_t handle, std::uint32_t message, DRVPARAM p1,
                                     DRVPARAM p2);

// Loads the module a `Drivers` value (or a key holding its path) names and
// finds its entry point, then unloads it; no message is sent. False, with
// the open's error-log line, when it is not a module.
bool KXDRV_ProbeModule(std::string_view driversValue);

// Sets the driver id counter to `lastId`, as if that many openings had been
// asked for: lets a test reach the counter's wrap without 2^32 openings.
void KXDRV_SetLastDriverIdForTest(std::uint32_t lastId);

}  // namespace kx::devsetup
