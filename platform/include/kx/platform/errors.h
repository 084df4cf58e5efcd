// Windows error numbers as the platform reports them through lastError().
// Both backends speak these, so callers map failures the same way everywhere.
#pragma once
#include <cstdint>

namespace kx::platform {

enum WinError : std::uint32_t {
  kErrSuccess = 0,
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrNotEnoughMemory = 8,
  kErrNotSameDevice = 17,
  kErrWriteProtect = 19,
  kErrSharingViolation = 32,
  kErrLockViolation = 33,
  kErrHandleEof = 38,
  kErrNotSupported = 50,
  kErrBadNetPath = 53,
  kErrFileExists = 80,
  kErrInvalidParameter = 87,
  kErrDiskFull = 112,
  kErrInsufficientBuffer = 122,
  kErrInvalidName = 123,
  kErrModNotFound = 126,
  kErrDllInitFailed = 1114,
  kErrProcNotFound = 127,
  kErrDirNotEmpty = 145,
  kErrBusy = 170,
  kErrAlreadyExists = 183,
  kErrFilenameExcedRange = 206,
  kErrNoMoreFiles = 18,
  kErrMoreData = 234,
  kErrDirectory = 267,
  kErrTimeout = 1460,
  kErrOperationAborted = 995,
  kErrGenFailure = 31,
};

// The calling thread's last error, as GetLastError/SetLastError.
std::uint32_t lastError();
void setLastError(std::uint32_t code);

}  // namespace kx::platform
