#include "kx/platform/overrides.h"

#include "kx/platform/win32/win.h"

namespace kx::platform {

const KxPlatformOverrides* overrides() {
  // The seam is exported by the executable, whichever DLL asks.
  static const KxPlatformOverrides* const table = [] {
    HMODULE program = GetModuleHandleA(nullptr);
    FARPROC symbol =
        program != nullptr ? GetProcAddress(program, "kx_platform_overrides") : nullptr;
    if (symbol == nullptr) return static_cast<const KxPlatformOverrides*>(nullptr);
    auto provider = reinterpret_cast<KxPlatformOverridesProc>(reinterpret_cast<void*>(symbol));
    return provider();
  }();
  return table;
}

}  // namespace kx::platform
