#include "handle.h"

#include <fcntl.h>

#include "errno_map.h"
#include "kx/platform/errors.h"

namespace kx::platform::posix {
namespace {
constexpr FileHandle kMarker = 4;
constexpr FileHandle kAccessBits = 3;
constexpr int kMaxFd = (1 << 28) - 1;
}  // namespace

FileHandle makeHandle(int fd, std::uint32_t access) {
  return (static_cast<FileHandle>(fd) << 3) | kMarker | (access & kAccessBits);
}

bool decodeHandleBits(FileHandle h, OpenFile* file) {
  if (h == kInvalidFile || (h & kMarker) == 0 || (h >> 3) > static_cast<FileHandle>(kMaxFd)) {
    return fail(kErrInvalidHandle);
  }
  file->fd = static_cast<int>(h >> 3);
  file->access = static_cast<std::uint32_t>(h & kAccessBits);
  return true;
}

bool decodeHandle(FileHandle h, OpenFile* file) {
  if (!decodeHandleBits(h, file)) return false;
  if (fcntl(file->fd, F_GETFD) < 0) return fail(kErrInvalidHandle);
  return true;
}

}  // namespace kx::platform::posix
