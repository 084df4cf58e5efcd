// The file faults a test asks for through the overrides seam (see
// overrides.h). Every backend asks before it opens, reads or writes a file,
// and before it reads a file's time.
#pragma once
#include <cstdint>

#include "kx/platform/overrides.h"

namespace kx::platform {

// 0, or the error the call must fail with; for a write, *moved is how many
// bytes it moves first (`moved` may be null where nothing moves).
inline std::uint32_t injectedFileFault(KxFileOperation operation, const char* path,
                                       std::uint32_t length, std::uint32_t* moved = nullptr) {
  if (moved != nullptr) *moved = 0;
  auto fault = overrideOf(&KxPlatformOverrides::fileFault);
  if (fault == nullptr) return 0;
  std::uint32_t allowed = 0;
  const std::uint32_t error = fault(operation, path, length, &allowed);
  if (moved != nullptr) *moved = allowed < length ? allowed : length;
  return error;
}

}  // namespace kx::platform
