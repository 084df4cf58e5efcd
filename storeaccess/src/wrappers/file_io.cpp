// Opening, reading, writing and positioning files by handle.
#include "kx/platform/errors.h"
#include "kx/platform/file.h"
#include "kx/storeaccess/wrappers.h"

namespace platform = kx::platform;

int FileOpenOrCreate(int create, KXHANDLE* handle, const char* path, int mode) {
  if (handle == nullptr) return RFERR_GENERIC;
  std::uint32_t access = 0;
  if (mode & RFOPEN_WRITE) access |= platform::kAccessWrite;
  if (mode & RFOPEN_READ) access |= platform::kAccessRead;
  std::uint32_t share = 0;
  if (!(mode & RFOPEN_DENYWRITE)) share |= platform::kShareWrite;
  if (!(mode & RFOPEN_DENYREAD)) share |= platform::kShareRead;
  const platform::FileHandle opened = platform::openFile(
      path, access, share,
      create ? platform::Disposition::kCreateAlways : platform::Disposition::kOpenExisting);
  if (opened != platform::kInvalidFile) {
    *handle = opened;
    return 0;
  }
  switch (platform::lastError()) {
    case platform::kErrFileNotFound:
    case platform::kErrPathNotFound:
      return RFERR_NOTFOUND;
    case platform::kErrAccessDenied:
    case platform::kErrWriteProtect:
    case platform::kErrSharingViolation:
    case platform::kErrLockViolation:
    case platform::kErrBusy:
      return RFERR_ACCESS;
    default:
      *handle = 0;
      return RFERR_GENERIC;
  }
}

int FileOpen(const char* path, int mode, KXHANDLE* handle) {
  return FileOpenOrCreate(0, handle, path, mode);
}

int FileCreate(const char* path, KXHANDLE* handle) {
  return FileOpenOrCreate(1, handle, path, RFOPEN_READ | RFOPEN_WRITE);
}

int FileClose(KXHANDLE handle) { return platform::closeFile(handle) ? 1 : 0; }

int FileWrite(KXHANDLE handle, const void* data, std::uint32_t length) {
  std::uint32_t written = 0;
  return platform::writeFile(handle, data, length, &written) && written == length ? 1 : 0;
}

std::uint32_t FileRead(KXHANDLE handle, void* buffer, std::uint32_t length) {
  std::uint32_t got = 0;
  return platform::readFile(handle, buffer, length, &got) ? got : 0;
}

std::int32_t FileSeek(KXHANDLE handle, std::int32_t distance, int method) {
  // From the end, where the file was is known only beforehand.
  std::int64_t before = 0;
  if (method == 2 && !platform::seekFile(handle, 0, 1, &before)) return -1;
  std::int64_t position = 0;
  if (!platform::seekFile(handle, distance, method, &position)) return -1;
  // Without a high part the platform refuses positions past 32 bits, and a
  // refused seek leaves the file where it was: the next write must not land
  // past 4 GB.
  if (position > 0xFFFFFFFF) {
    if (method != 2) before = position - distance;
    platform::seekFile(handle, before, 0, nullptr);
    return -1;
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(position));
}

std::int32_t FileTell(KXHANDLE handle) { return FileSeek(handle, 0, 1); }

std::int32_t FileSize(KXHANDLE handle) {
  std::uint64_t size = 0;
  if (!platform::fileSize(handle, &size)) return -1;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

int FileTruncate(KXHANDLE handle, std::int32_t position) {
  if (FileSeek(handle, position, 0) < 0) return 0;
  return platform::setEndOfFile(handle) ? 1 : 0;
}

int FileFlush(KXHANDLE handle) { return platform::flushFile(handle) ? 1 : 0; }
