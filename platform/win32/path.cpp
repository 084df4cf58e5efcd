#include "kx/platform/path.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "../common/windows_names.h"
#include "kx/platform/errors.h"
#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/win.h"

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
  if (length > kMaxPathChars) {
    setLastError(kErrFilenameExcedRange);
    return false;
  }
  // "\\?\" only switches off Windows' own parsing of what follows.
  const std::size_t start = std::strncmp(windowsPath, "\\\\?\\", 4) == 0 ? 4 : 0;
  const std::string_view names(windowsPath + start, length - start);
  const bool drive = names.size() >= 2 && names[1] == ':' && isDriveLetter(names[0]);
  if (hasInvalidNameChar(names, false) || names.find(':', drive ? 2 : 0) != names.npos) {
    setLastError(kErrInvalidName);
    return false;
  }
  native->assign(windowsPath, length);
  return true;
}

// Our names are Windows-1252; the library reads UTF-8.
bool libraryPath(const char* windowsPath, std::string* path) {
  std::string native;
  if (!nativePath(windowsPath, &native)) return false;
  const std::wstring name = win32::wide(native);
  const int n = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) {
    setLastError(kErrInvalidName);
    return false;
  }
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(n - 1));
  *path = std::move(utf8);
  return true;
}

}  // namespace kx::platform

namespace kx::platform {

std::string windowsForm(const std::string& native) { return native; }

}  // namespace kx::platform
