#include "kx/platform/path.h"

#include "kx/platform/errors.h"

namespace kx::platform {

// Placeholder until the full resolver lands: backslashes become slashes.
bool nativePath(const char* windowsPath, std::string* native) {
  if (windowsPath == nullptr) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  native->assign(windowsPath);
  for (char& c : *native) {
    if (c == '\\') c = '/';
  }
  return true;
}

}  // namespace kx::platform
