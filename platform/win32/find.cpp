#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../common/find_order.h"
#include "../common/find_pattern.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "kx/platform/win32/win.h"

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

class SearchHandle {
 public:
  explicit SearchHandle(HANDLE h) : h_(h) {}
  ~SearchHandle() {
    if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
  }
  SearchHandle(const SearchHandle&) = delete;
  SearchHandle& operator=(const SearchHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The entries are taken when the search starts, as on the POSIX backend.
class ListedFinder final : public FileFinder {
 public:
  explicit ListedFinder(std::vector<FindEntry> entries) : entries_(std::move(entries)) {}

  bool next(FindEntry* entry) override {
    if (next_ >= entries_.size()) {
      setLastError(kErrNoMoreFiles);
      return false;
    }
    *entry = std::move(entries_[next_++]);
    return true;
  }

 private:
  std::vector<FindEntry> entries_;
  std::size_t next_ = 0;
};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

// FindFirstFile also matches the 8.3 short names ("*.dat" finds "x.data" by
// its "X~1.DAT"), and some file systems (and wine) read "*." as "*". Every
// name is therefore matched again by the system's own rules on the long name,
// and listed in one order, so both backends find the same names.
std::unique_ptr<FileFinder> findFirst(const char* pattern, FindEntry* first) {
  if (pattern == nullptr || first == nullptr) {
    setLastError(kErrInvalidParameter);
    return nullptr;
  }
  const std::string text(pattern);
  std::string folder;
  std::string name;
  if (const std::uint32_t error = parseFindPattern(text, &folder, &name)) {
    setLastError(error);
    return nullptr;
  }
  // Only checked: a folder no file can have fails with nativePath's error.
  std::string native;
  if (!folder.empty() && !nativePath(folder.c_str(), &native)) return nullptr;
  // A file named as a folder is a path that is not found, as CreateFile says.
  std::string folderName = folder;
  while (folderName.size() > 1 && isSeparator(folderName.back()) &&
         folderName[folderName.size() - 2] != ':') {
    folderName.pop_back();
  }
  if (!folderName.empty()) {
    const DWORD attributes = GetFileAttributesA(folderName.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      setLastError(kErrPathNotFound);
      return nullptr;
    }
  }

  WIN32_FIND_DATAA data{};
  SearchHandle search(FindFirstFileA(text.c_str(), &data));
  if (search.get() == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<FindEntry> entries;
  do {
    if (wildcardMatch(name.c_str(), data.cFileName)) entries.push_back(toEntry(data));
  } while (FindNextFileA(search.get(), &data) != 0);
  if (GetLastError() != ERROR_NO_MORE_FILES) return nullptr;
  std::sort(entries.begin(), entries.end(),
            [](const FindEntry& a, const FindEntry& b) { return listedBefore(a.name, b.name); });

  auto finder = std::make_unique<ListedFinder>(std::move(entries));
  if (!finder->next(first)) {
    setLastError(kErrFileNotFound);
    return nullptr;
  }
  return finder;
}

}  // namespace kx::platform
