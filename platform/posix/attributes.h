// Windows attribute bits for what stat(2) reports.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace kx::platform::posix {

// Folders are kAttrDirectory; files kAttrArchive, plus kAttrReadOnly when the
// owner has no write permission (the platform's read-only attribute).
std::uint32_t attributesFromStat(const struct stat& st);

inline bool isReadOnlyFile(const struct stat& st) {
  return !S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace kx::platform::posix
