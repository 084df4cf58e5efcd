// The seam through which a test program replaces parts of the platform.
//
// Every copy of the platform layer (one per shared object) asks the host
// executable, once, for an exported function `kx_platform_overrides`. A test
// program exports it (see testing/); a product host does not, and the real
// calls are used. Entries left null fall back to the real calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/file.h"

extern "C" {

struct KxPlatformOverrides {
  std::size_t size;  // sizeof(KxPlatformOverrides) of the provider
  std::uint32_t (*tickCount)();
  void (*sleepMs)(std::uint32_t milliseconds);
  void (*localTime)(kx::platform::CalendarTime* out);
  void (*systemTime)(kx::platform::CalendarTime* out);
};

using KxPlatformOverridesProc = const KxPlatformOverrides* (*)();
}

namespace kx::platform {
// The overrides of this process, or null. Looked up once.
const KxPlatformOverrides* overrides();
}  // namespace kx::platform
