#include "kx/platform/path.h"

#include <cstring>

#include "kx/platform/errors.h"
#include "win.h"

namespace kx::platform {
namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Windows names the file itself; only names that no Windows file can have are
// refused here, with the error Windows gives them, so both backends answer
// the same. A colon is taken only as a drive ("C:"), never as a stream name.
bool nativePath(const char* windowsPath, std::string* native) {
  if (windowsPath == nullptr) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  const std::size_t length = std::strlen(windowsPath);
  if (length >= MAX_PATH) {
    setLastError(kErrFilenameExcedRange);
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(windowsPath[i]);
    const bool drive = c == ':' && i == 1 && isDriveLetter(windowsPath[0]);
    if (c < 32 || std::strchr("<>\"|?*", c) != nullptr || (c == ':' && !drive)) {
      setLastError(kErrInvalidName);
      return false;
    }
  }
  native->assign(windowsPath, length);
  return true;
}

}  // namespace kx::platform
