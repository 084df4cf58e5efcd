#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "../common/find_order.h"
#include "../common/find_pattern.h"
#include "attributes.h"
#include "calendar.h"
#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"

namespace kx::platform {
namespace {

using posix::fail;

// The names are taken when the search starts; each entry is looked at when
// it is handed out, and one that vanished in between is skipped.
class DirectoryFinder final : public FileFinder {
 public:
  DirectoryFinder(std::string folder, std::vector<std::string> names)
      : folder_(std::move(folder)), names_(std::move(names)) {}

  bool next(FindEntry* entry) override {
    while (next_ < names_.size()) {
      const std::string& name = names_[next_++];
      const std::string full = (folder_.back() == '/' ? folder_ : folder_ + "/") + name;
      struct stat st {};
      if (stat(full.c_str(), &st) != 0) continue;
      entry->name = name;
      entry->size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
      entry->attributes = posix::attributesFromStat(st);
      entry->lastWrite = posix::calendarFromTimespec(st.st_mtim);
      return true;
    }
    return fail(kErrNoMoreFiles);
  }

 private:
  std::string folder_;
  std::vector<std::string> names_;
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<FileFinder> findFirst(const char* pattern, FindEntry* first) {
  if (pattern == nullptr || first == nullptr) {
    fail(kErrInvalidParameter);
    return nullptr;
  }
  std::string folder;
  std::string name;
  if (const std::uint32_t error = parseFindPattern(pattern, &folder, &name)) {
    fail(error);
    return nullptr;
  }
  // A bare pattern searches the current folder. (push_back: GCC 12 at -O2
  // takes assigning "." here for an overlapping copy.)
  if (folder.empty()) folder.push_back('.');
  std::string native;
  if (!nativePath(folder.c_str(), &native)) return nullptr;

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(native.c_str()), closedir);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) {
      fail(kErrPathNotFound);
    } else {
      posix::failErrno(errno, &native);
    }
    return nullptr;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    if (wildcardMatch(name.c_str(), entry->d_name)) names.emplace_back(entry->d_name);
  }
  dir.reset();
  std::sort(names.begin(), names.end(), listedBefore);

  auto finder = std::make_unique<DirectoryFinder>(native, std::move(names));
  if (!finder->next(first)) {
    fail(kErrFileNotFound);
    return nullptr;
  }
  return finder;
}

}  // namespace kx::platform
