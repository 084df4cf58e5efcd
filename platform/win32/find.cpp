#include <memory>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "win.h"

namespace kx::platform {
namespace {

FindEntry toEntry(const WIN32_FIND_DATAA& data) {
  FindEntry entry;
  entry.name = data.cFileName;
  entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  entry.attributes = data.dwFileAttributes;
  SYSTEMTIME st{};
  if (FileTimeToSystemTime(&data.ftLastWriteTime, &st) != 0) {
    entry.lastWrite = win32::fromSystemTime(st);
  }
  return entry;
}

class Win32Finder final : public FileFinder {
 public:
  explicit Win32Finder(HANDLE search) : search_(search) {}
  ~Win32Finder() override { FindClose(search_); }
  Win32Finder(const Win32Finder&) = delete;
  Win32Finder& operator=(const Win32Finder&) = delete;

  bool next(FindEntry* entry) override {
    WIN32_FIND_DATAA data{};
    if (FindNextFileA(search_, &data) == 0) return false;
    *entry = toEntry(data);
    return true;
  }

 private:
  HANDLE search_;
};

// The folder part of a pattern must be a valid name; the last component may
// hold the wildcards.
bool validPattern(const char* pattern, std::string* native) {
  if (pattern == nullptr) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  std::string text(pattern);
  const std::size_t slash = text.find_last_of("\\/");
  if (slash != std::string::npos) {
    std::string folder;
    if (!nativePath(text.substr(0, slash + 1).c_str(), &folder)) return false;
  }
  *native = std::move(text);
  return true;
}

}  // namespace

std::unique_ptr<FileFinder> findFirst(const char* pattern, FindEntry* first) {
  std::string native;
  if (!validPattern(pattern, &native)) return nullptr;
  WIN32_FIND_DATAA data{};
  HANDLE search = FindFirstFileA(native.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  *first = toEntry(data);
  return std::make_unique<Win32Finder>(search);
}

}  // namespace kx::platform
