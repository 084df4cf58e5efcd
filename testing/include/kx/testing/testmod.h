// The test module testmod.d32 (built into KX_TESTMODS_DIR, never staged): a
// module on the common frame that answers the common messages as the
// contract says, plus class messages that let tests look inside it.
#pragma once
#include <cstdint>

#include "kx/driverproc.h"

namespace kx::testing::testmod {

inline constexpr const char* kFileName = "testmod.d32";
inline constexpr const char* kTag = "TMOD";

// Its section in korvanix.ini.
inline constexpr const char* kSection = "TesteModulo";
// "1" makes DM_OPEN refuse (answer 0); read at DM_LOAD.
inline constexpr const char* kRefuseOpenKey = "RecusaAbertura";
// Written by DM_INSTALL with the value "1".
inline constexpr const char* kInstalledKey = "Instalado";

enum : std::uint32_t {
  // Waits p1 milliseconds on the tick counter, polling every kWaitPollMs and
  // calling the host's idle callback between polls. Answers the number of
  // idle calls made (0 when the host gave no callback).
  kWait = DM_USER,
  // Throws: p1 0 a std::runtime_error, 1 an int, 2 std::bad_alloc.
  kThrow,
  // The next time message p1 arrives (a common or class message), its
  // handler throws a std::runtime_error. Answers 0.
  kThrowOn,
  // The number of trace lines the frame wrote for this module.
  kTraceCount,
  // Copies the last trace line into the buffer p1 of p2 bytes (cut, with a
  // NUL); answers the length copied.
  kLastTrace,
  // The number of DM_LOADs this module object has seen.
  kLoadCount,
  // 1 when the kept instance handle equals p1, else 0.
  kInstanceIs,
  // 1 when the kept idle callback is null, else 0.
  kIdleIsNull,
  // Copies the class key of the last DM_OPEN into the buffer p1 of p2 bytes.
  kOpenKey,
};

inline constexpr std::uint32_t kWaitPollMs = 50;

}  // namespace kx::testing::testmod
