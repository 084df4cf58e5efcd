#include "kx/platform/overrides.h"

#include <dlfcn.h>

namespace kx::platform {

const KxPlatformOverrides* overrides() {
  // The executable's exported symbols are in the global scope, whichever
  // shared object asks.
  static const KxPlatformOverrides* const table = [] {
    void* symbol = dlsym(RTLD_DEFAULT, "kx_platform_overrides");
    if (symbol == nullptr) return static_cast<const KxPlatformOverrides*>(nullptr);
    auto provider = reinterpret_cast<KxPlatformOverridesProc>(symbol);
    return provider();
  }();
  return table;
}

}  // namespace kx::platform
