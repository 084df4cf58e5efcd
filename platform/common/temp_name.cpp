// GetTempFileName's own steps, so the name has its documented form
// ("<prefix>XXXX.tmp", four capital hex digits) on every backend: a number
// from 1 to FFFF after a start that differs between calls and processes, the
// file created exclusively, the next number when the name is taken.
#include <cstdio>
#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/fs.h"
#include "kx/platform/path.h"
#include "temp_name_native.h"
#include "windows_names.h"

namespace kx::platform {
namespace {

bool taken(std::uint32_t error) { return error == kErrFileExists || error == kErrAlreadyExists; }

}  // namespace

bool tempFileName(const char* directory, const char* prefix, std::string* name) {
  if (directory == nullptr || name == nullptr) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  // A name no file can have fails with its own error, not as "no folder".
  std::string native;
  if (!nativePath(directory, &native)) return false;
  const std::uint32_t attributes = fileAttributes(directory);
  if (attributes == kInvalidAttributes || (attributes & kAttrDirectory) == 0) {
    setLastError(kErrDirectory);
    return false;
  }
  std::string folder(directory);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
  const std::string start = folder + std::string(prefix != nullptr ? prefix : "").substr(0, 3);
  const unsigned seed = detail::temporarySeed();
  for (unsigned i = 0; i < 0xFFFFu; ++i) {
    const unsigned unique = (seed + i) % 0xFFFFu + 1;  // 1..FFFF: 0 means "do not create"
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", unique);
    const std::string candidate = start + hex + ".tmp";
    if (candidate.size() > kMaxPathChars) {
      setLastError(kErrFilenameExcedRange);
      return false;
    }
    if (detail::createNewFile(candidate)) {
      *name = candidate;
      return true;
    }
    if (!taken(lastError())) return false;
  }
  setLastError(kErrFileExists);
  return false;
}

}  // namespace kx::platform
