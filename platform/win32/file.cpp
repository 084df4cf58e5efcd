#include "kx/platform/file.h"

#include <string>

#include "calendar_check.h"
#include "file_faults.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/platform/path.h"
#include "kx/platform/win32/win.h"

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

// kInvalidFile is INVALID_HANDLE_VALUE, which Windows also takes as "this
// process" in some calls; never pass it on.
bool usable(FileHandle h) {
  if (h != kInvalidFile) return true;
  setLastError(kErrInvalidHandle);
  return false;
}

// Windows refuses to write to or empty a read-only file; asking here as well
// keeps that true where the process can override file modes (wine run by root).
// Creating a new file never opens an existing one: that fails as "file exists".
bool refusedAsReadOnly(const std::string& path, std::uint32_t access, Disposition disposition) {
  if (disposition == Disposition::kCreateNew) return false;
  const bool writes = (access & (kAccessWrite | kAccessAppend)) != 0 ||
                      disposition == Disposition::kCreateAlways ||
                      disposition == Disposition::kTruncateExisting;
  return writes && win32::isReadOnlyFile(path.c_str());
}

}  // namespace

FileHandle openFile(const char* path, std::uint32_t access, std::uint32_t share,
                    Disposition disposition) {
  if (const std::uint32_t fault = injectedFileFault(kxFileOpen, path, 0)) {
    setLastError(fault);
    return kInvalidFile;
  }
  std::string native;
  if (!nativePath(path, &native)) return kInvalidFile;
  if (refusedAsReadOnly(native, access, disposition)) {
    setLastError(kErrAccessDenied);
    return kInvalidFile;
  }
  DWORD desired = 0;
  if ((access & kAccessRead) != 0) desired |= GENERIC_READ;
  if ((access & kAccessWrite) != 0) desired |= GENERIC_WRITE;
  // Append data alone: Windows puts every write at the end of the file.
  if ((access & kAccessAppend) != 0) desired |= FILE_APPEND_DATA;
  DWORD shareMode = 0;
  if ((share & kShareRead) != 0) shareMode |= FILE_SHARE_READ;
  if ((share & kShareWrite) != 0) shareMode |= FILE_SHARE_WRITE;
  if ((share & kShareDelete) != 0) shareMode |= FILE_SHARE_DELETE;
  HANDLE h = CreateFileA(native.c_str(), desired, shareMode, nullptr,
                         creationDisposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidFile : win32::fromHandle(h);
}

bool closeFile(FileHandle h) {
  if (!usable(h)) return false;
  return CloseHandle(win32::toHandle(h)) != 0;
}

bool readFile(FileHandle h, void* buffer, std::uint32_t length, std::uint32_t* done) {
  DWORD moved = 0;
  if (done != nullptr) *done = 0;
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRead, nullptr, length)) {
    setLastError(fault);
    return false;
  }
  const BOOL ok = ReadFile(win32::toHandle(h), buffer, length, &moved, nullptr);
  if (done != nullptr) *done = moved;
  return ok != 0;
}

bool writeFile(FileHandle h, const void* data, std::uint32_t length, std::uint32_t* done) {
  DWORD moved = 0;
  if (done != nullptr) *done = 0;
  if (!usable(h)) return false;
  // A fault asked for by a test moves part of the data, then fails.
  std::uint32_t allowed = 0;
  const std::uint32_t fault = injectedFileFault(kxFileWrite, nullptr, length, &allowed);
  const BOOL ok =
      WriteFile(win32::toHandle(h), data, fault != 0 ? allowed : length, &moved, nullptr);
  if (done != nullptr) *done = moved;
  if (ok != 0 && fault != 0) {
    setLastError(fault);
    return false;
  }
  return ok != 0;
}

namespace {
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}
}  // namespace

bool readFileAt(FileHandle h, void* buffer, std::uint32_t length, std::uint64_t offset,
                std::uint32_t* done) {
  DWORD moved = 0;
  if (done != nullptr) *done = 0;
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
  if (const std::uint32_t fault = injectedFileFault(kxFileRead, nullptr, length)) {
    setLastError(fault);
    return false;
  }
  OVERLAPPED overlapped = at(offset);
  const BOOL ok = ReadFile(win32::toHandle(h), buffer, length, &moved, &overlapped);
  if (done != nullptr) *done = moved;
  // With an offset, a read at the end reports it as an error; without one it
  // is a success that moved nothing, as readFile answers.
  if (ok == 0 && GetLastError() == ERROR_HANDLE_EOF) return true;
  return ok != 0;
}

bool writeFileAt(FileHandle h, const void* data, std::uint32_t length, std::uint64_t offset,
                 std::uint32_t* done) {
  DWORD moved = 0;
  if (done != nullptr) *done = 0;
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
  std::uint32_t allowed = 0;
  const std::uint32_t fault = injectedFileFault(kxFileWrite, nullptr, length, &allowed);
  OVERLAPPED overlapped = at(offset);
  const BOOL ok =
      WriteFile(win32::toHandle(h), data, fault != 0 ? allowed : length, &moved, &overlapped);
  if (done != nullptr) *done = moved;
  if (ok != 0 && fault != 0) {
    setLastError(fault);
    return false;
  }
  return ok != 0;
}

bool seekFile(FileHandle h, std::int64_t distance, int method, std::int64_t* newPosition) {
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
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
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSize, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
  if (GetFileSizeEx(win32::toHandle(h), &value) == 0) return false;
  *size = static_cast<std::uint64_t>(value.QuadPart);
  return true;
}

bool setEndOfFile(FileHandle h) { return usable(h) && SetEndOfFile(win32::toHandle(h)) != 0; }

bool flushFile(FileHandle h) {
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileFlush, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
  return FlushFileBuffers(win32::toHandle(h)) != 0;
}

bool fileLastWriteTime(FileHandle h, CalendarTime* utc) {
  FILETIME written{};
  SYSTEMTIME st{};
  if (!usable(h)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileTime, nullptr, 0)) {
    setLastError(fault);
    return false;
  }
  if (GetFileTime(win32::toHandle(h), nullptr, nullptr, &written) == 0) return false;
  if (FileTimeToSystemTime(&written, &st) == 0) return false;
  *utc = win32::fromSystemTime(st);
  return true;
}

bool setFileLastWriteTime(FileHandle h, const CalendarTime& utc) {
  if (!usable(h)) return false;
  const SYSTEMTIME st = win32::toSystemTime(utc);
  FILETIME written{};
  // SystemTimeToFileTime refuses impossible dates on Windows; not every
  // implementation does, so they are refused here first.
  if (!isValidCalendar(utc) || SystemTimeToFileTime(&st, &written) == 0) {
    setLastError(kErrInvalidParameter);
    return false;
  }
  return SetFileTime(win32::toHandle(h), nullptr, nullptr, &written) != 0;
}

}  // namespace kx::platform
