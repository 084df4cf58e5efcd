#include "kx/platform/file.h"

#include <string>

#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "win.h"

namespace kx::platform {
namespace {

DWORD creationDisposition(Disposition d) {
  switch (d) {
    case Disposition::kCreateNew:
      return CREATE_NEW;
    case Disposition::kCreateAlways:
      return CREATE_ALWAYS;
    case Disposition::kOpenExisting:
      return OPEN_EXISTING;
    case Disposition::kOpenAlways:
      return OPEN_ALWAYS;
    case Disposition::kTruncateExisting:
      return TRUNCATE_EXISTING;
  }
  return OPEN_EXISTING;
}

}  // namespace

FileHandle openFile(const char* path, std::uint32_t access, std::uint32_t share,
                    Disposition disposition) {
  std::string native;
  if (!nativePath(path, &native)) return kInvalidFile;
  DWORD desired = 0;
  if ((access & kAccessRead) != 0) desired |= GENERIC_READ;
  if ((access & kAccessWrite) != 0) desired |= GENERIC_WRITE;
  DWORD shareMode = 0;
  if ((share & kShareRead) != 0) shareMode |= FILE_SHARE_READ;
  if ((share & kShareWrite) != 0) shareMode |= FILE_SHARE_WRITE;
  if ((share & kShareDelete) != 0) shareMode |= FILE_SHARE_DELETE;
  HANDLE h = CreateFileA(native.c_str(), desired, shareMode, nullptr,
                         creationDisposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidFile : win32::fromHandle(h);
}

bool closeFile(FileHandle h) {
  if (h == kInvalidFile) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  return CloseHandle(win32::toHandle(h)) != 0;
}

bool readFile(FileHandle h, void* buffer, std::uint32_t length, std::uint32_t* done) {
  DWORD moved = 0;
  const BOOL ok = ReadFile(win32::toHandle(h), buffer, length, &moved, nullptr);
  if (done != nullptr) *done = moved;
  return ok != 0;
}

bool writeFile(FileHandle h, const void* data, std::uint32_t length, std::uint32_t* done) {
  DWORD moved = 0;
  const BOOL ok = WriteFile(win32::toHandle(h), data, length, &moved, nullptr);
  if (done != nullptr) *done = moved;
  return ok != 0;
}

bool seekFile(FileHandle h, std::int64_t distance, int method, std::int64_t* newPosition) {
  DWORD moveMethod = 0;
  switch (method) {
    case 0:
      moveMethod = FILE_BEGIN;
      break;
    case 1:
      moveMethod = FILE_CURRENT;
      break;
    case 2:
      moveMethod = FILE_END;
      break;
    default:
      setLastError(kErrInvalidParameter);
      return false;
  }
  LARGE_INTEGER move{};
  move.QuadPart = distance;
  LARGE_INTEGER position{};
  if (SetFilePointerEx(win32::toHandle(h), move, &position, moveMethod) == 0) {
    if (GetLastError() == ERROR_NEGATIVE_SEEK) setLastError(kErrInvalidParameter);
    return false;
  }
  if (newPosition != nullptr) *newPosition = position.QuadPart;
  return true;
}

bool fileSize(FileHandle h, std::uint64_t* size) {
  LARGE_INTEGER value{};
  if (GetFileSizeEx(win32::toHandle(h), &value) == 0) return false;
  *size = static_cast<std::uint64_t>(value.QuadPart);
  return true;
}

bool setEndOfFile(FileHandle h) { return SetEndOfFile(win32::toHandle(h)) != 0; }

bool flushFile(FileHandle h) { return FlushFileBuffers(win32::toHandle(h)) != 0; }

bool fileLastWriteTime(FileHandle h, CalendarTime* utc) {
  FILETIME written{};
  SYSTEMTIME st{};
  if (GetFileTime(win32::toHandle(h), nullptr, nullptr, &written) == 0) return false;
  if (FileTimeToSystemTime(&written, &st) == 0) return false;
  *utc = win32::fromSystemTime(st);
  return true;
}

bool setFileLastWriteTime(FileHandle h, const CalendarTime& utc) {
  const SYSTEMTIME st = win32::toSystemTime(utc);
  FILETIME written{};
  if (SystemTimeToFileTime(&st, &written) == 0) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  return SetFileTime(win32::toHandle(h), nullptr, nullptr, &written) != 0;
}

}  // namespace kx::platform
