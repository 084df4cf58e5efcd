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
  if (length == 0) {
    setLastError(kErrPathNotFound);
    return false;
  }
  if (length >= MAX_PATH) {
    setLastError(kErrFilenameExcedRange);
    return false;
  }
  // "\\?\" only switches off Windows' own parsing of what follows.
  const std::size_t start = std::strncmp(windowsPath, "\\\\?\\", 4) == 0 ? 4 : 0;
  for (std::size_t i = start; i < length; ++i) {
    const auto c = static_cast<unsigned char>(windowsPath[i]);
    const bool drive = c == ':' && i == start + 1 && isDriveLetter(windowsPath[start]);
    if (c < 32 || std::strchr("<>\"|?*", c) != nullptr || (c == ':' && !drive)) {
      setLastError(kErrInvalidName);
      return false;
    }
  }
  native->assign(windowsPath, length);
  return true;
}

}  // namespace kx::platform

namespace kx::platform {

std::string windowsForm(const std::string& native) { return native; }

}  // namespace kx::platform
