#include "kx/platform/registry.h"

#include "kx/platform/overrides.h"

namespace kx::platform {

std::uint32_t readRegistryString(RegistryRoot root, const char* subKey, const char* valueName,
                                 char* buffer, std::uint32_t* size) {
  if (auto fake = overrideOf(&KxPlatformOverrides::readRegistryString)) {
    return fake(static_cast<std::uint32_t>(root), subKey, valueName, buffer, size);
  }
  return realReadRegistryString(root, subKey, valueName, buffer, size);
}

}  // namespace kx::platform
