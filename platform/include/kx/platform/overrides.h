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
#include "kx/platform/font.h"

extern "C" {

struct KxPlatformOverrides {
  std::size_t size;  // sizeof(KxPlatformOverrides) of the provider
  std::uint32_t (*tickCount)();
  void (*sleepMs)(std::uint32_t milliseconds);
  void (*localTime)(kx::platform::CalendarTime* out);
  void (*systemTime)(kx::platform::CalendarTime* out);
  // Fonts and the registry: tests see the fonts asked for and supply keys.
  std::int32_t (*screenPixelsPerInchY)();
  void* (*createFont)(const kx::platform::FontAttributes* attributes);
  std::uint32_t (*readRegistryString)(std::uint32_t root, const char* subKey, const char* valueName,
                                      char* buffer, std::uint32_t* size);
};

using KxPlatformOverridesProc = const KxPlatformOverrides* (*)();
}

namespace kx::platform {
// The overrides of this process, or null. Looked up once.
const KxPlatformOverrides* overrides();

// One override of this process, or null: also null when the provider's table
// is older and ends before that field. Use: overrideOf(&KxPlatformOverrides::createFont).
template <typename Fn>
Fn overrideOf(Fn KxPlatformOverrides::*field) {
  const KxPlatformOverrides* table = overrides();
  if (table == nullptr) return nullptr;
  const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(table->*field)) -
                                               reinterpret_cast<const char*>(table));
  if (table->size < offset + sizeof(Fn)) return nullptr;
  return table->*field;
}
}  // namespace kx::platform
