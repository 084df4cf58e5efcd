#include "kx/platform/errors.h"

#include "kx/platform/win32/win.h"

namespace kx::platform {

std::uint32_t lastError() { return GetLastError(); }
void setLastError(std::uint32_t code) { SetLastError(code); }

}  // namespace kx::platform
