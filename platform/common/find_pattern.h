// How both backends read a search pattern ("folder\name*.ext") before they
// look at the disk, so they refuse the same patterns with the same errors.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/errors.h"
#include "windows_names.h"

namespace kx::platform {

// Splits `pattern` into its folder (with the separator, "" for a bare
// pattern, "X:" for "X:pattern") and the name pattern after it. kErrSuccess,
// or the error Windows gives: a path too long, no name after the folder, a
// character no name may hold.
inline std::uint32_t parseFindPattern(const std::string& pattern, std::string* folder,
                                      std::string* name) {
  if (pattern.size() > kMaxPathChars) return kErrFilenameExcedRange;
  const std::size_t cut = pattern.find_last_of("\\/");
  if (cut != std::string::npos) {
    *folder = pattern.substr(0, cut + 1);
    *name = pattern.substr(cut + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    *folder = pattern.substr(0, 2);
    *name = pattern.substr(2);
  } else {
    folder->clear();
    *name = pattern;
  }
  if (name->empty()) return kErrFileNotFound;
  if (hasInvalidNameChar(*name, true)) return kErrInvalidName;
  return kErrSuccess;
}

}  // namespace kx::platform
