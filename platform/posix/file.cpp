#include "kx/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "calendar.h"
#include "errno_map.h"
#include "file_faults.h"
#include "handle.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/platform/path.h"
#include "share_lock.h"
#include "unique_fd.h"

namespace kx::platform {
namespace {

using posix::fail;
using posix::failErrno;
using posix::OpenFile;
using posix::UniqueFd;

bool truncates(Disposition d) {
  return d == Disposition::kCreateAlways || d == Disposition::kTruncateExisting;
}

bool mayCreate(Disposition d) {
  return d == Disposition::kCreateNew || d == Disposition::kCreateAlways ||
         d == Disposition::kOpenAlways;
}

int openExisting(const std::string& native, int flags, std::uint32_t access) {
  int fd = open(native.c_str(), flags);
  // Write-only access to a file this user may not read: open it write-only;
  // the handle then cannot publish its share mode (see share_lock.h).
  if (fd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDWR && !(access & kAccessRead)) {
    fd = open(native.c_str(), (flags & ~O_ACCMODE) | O_WRONLY);
  }
  return fd;
}

// Opens or creates per `disposition` without truncating: truncation waits
// until the share check has passed, or a denied open would still empty the file.
UniqueFd openForDisposition(const std::string& native, int flags, std::uint32_t access,
                            Disposition disposition, bool* existed) {
  // Loops only while another process creates or removes the same name between
  // our two attempts.
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (disposition != Disposition::kCreateNew) {
      const int fd = openExisting(native, flags, access);
      if (fd >= 0) {
        *existed = true;
        return UniqueFd(fd);
      }
      if (errno != ENOENT || !mayCreate(disposition)) {
        failErrno(errno, &native);
        return UniqueFd();
      }
    }
    const int fd = open(native.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      *existed = false;
      return UniqueFd(fd);
    }
    if (errno != EEXIST) {
      failErrno(errno, &native);
      return UniqueFd();
    }
    if (disposition == Disposition::kCreateNew) {
      fail(kErrFileExists);
      return UniqueFd();
    }
  }
  fail(kErrSharingViolation);
  return UniqueFd();
}

bool decode(FileHandle h, OpenFile* file, std::uint32_t needs = 0) {
  if (!posix::decodeHandle(h, file)) return false;
  if ((file->access & needs) != needs) return fail(kErrAccessDenied);
  return true;
}

// For the calls a page or record lookup makes: they skip asking the system
// whether the descriptor is open, as read, write, lseek and fstat answer
// EBADF (an invalid handle) by themselves and the question would double
// their cost.
bool decodeForTransfer(FileHandle h, OpenFile* file, std::uint32_t needs = 0) {
  if (!posix::decodeHandleBits(h, file)) return false;
  if ((file->access & needs) != needs) return fail(kErrAccessDenied);
  return true;
}

}  // namespace

FileHandle openFile(const char* path, std::uint32_t access, std::uint32_t share,
                    Disposition disposition) {
  if (const std::uint32_t fault = injectedFileFault(kxFileOpen, path, 0)) {
    fail(fault);
    return kInvalidFile;
  }
  std::string native;
  if (!nativePath(path, &native)) return kInvalidFile;
  // An appending handle is a writer to every share check; the kernel puts
  // each of its writes at the end, whoever else writes the file.
  const bool appends = (access & kAccessAppend) != 0;
  access &= kAccessRead | kAccessWrite;
  if (appends) access |= kAccessWrite;
  if (disposition == Disposition::kTruncateExisting && !(access & kAccessWrite)) {
    fail(kErrInvalidParameter);
    return kInvalidFile;
  }
  // Read is always asked for when allowed: the share locks need it.
  const bool needsWrite = (access & kAccessWrite) || truncates(disposition);
  const int flags =
      O_CLOEXEC | O_NOCTTY | (needsWrite ? O_RDWR : O_RDONLY) | (appends ? O_APPEND : 0);
  bool existed = false;
  UniqueFd fd = openForDisposition(native, flags, access, disposition, &existed);
  if (!fd.valid()) return kInvalidFile;

  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    failErrno(errno);
    return kInvalidFile;
  }
  // A folder is not a file, and a read-only file refuses writers even to root.
  if (S_ISDIR(st.st_mode) || (existed && needsWrite && !(st.st_mode & S_IWUSR))) {
    fail(kErrAccessDenied);
    return kInvalidFile;
  }
  {
    posix::ShareGate gate(fd.get());
    if (!posix::claimShare(fd.get(), access, share)) return kInvalidFile;
    if (existed && truncates(disposition) && ftruncate(fd.get(), 0) != 0) {
      failErrno(errno);
      return kInvalidFile;
    }
  }
  const bool reportsExisting =
      disposition == Disposition::kCreateAlways || disposition == Disposition::kOpenAlways;
  setLastError(existed && reportsExisting ? kErrAlreadyExists : kErrSuccess);
  return posix::makeHandle(fd.release(), access);
}

bool closeFile(FileHandle h) {
  OpenFile file;
  if (!decode(h, &file)) return false;
  if (close(file.fd) != 0 && errno != EINTR) return failErrno(errno);
  return true;
}

bool readFile(FileHandle h, void* buffer, std::uint32_t length, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  OpenFile file;
  if (!decodeForTransfer(h, &file, kAccessRead)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRead, nullptr, length)) {
    return fail(fault);
  }
  auto* out = static_cast<char*>(buffer);
  std::uint32_t total = 0;
  while (total < length) {
    const ssize_t n = read(file.fd, out + total, length - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return failErrno(errno);
    }
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return true;
}

bool writeFile(FileHandle h, const void* data, std::uint32_t length, std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  OpenFile file;
  if (!decodeForTransfer(h, &file, kAccessWrite)) return false;
  const auto* in = static_cast<const char*>(data);
  std::uint32_t total = 0;
  std::uint32_t allowed = 0;
  const std::uint32_t fault = injectedFileFault(kxFileWrite, nullptr, length, &allowed);
  if (fault == 0) allowed = length;
  while (total < allowed) {
    const ssize_t n = write(file.fd, in + total, allowed - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return failErrno(errno);
    }
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return fault == 0 ? true : fail(fault);
}

namespace {
bool decodeForOffset(FileHandle h, OpenFile* file, std::uint32_t needs, std::uint64_t offset) {
  if (!decodeForTransfer(h, file, needs)) return false;
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return fail(kErrInvalidParameter);
  return true;
}
}  // namespace

bool readFileAt(FileHandle h, void* buffer, std::uint32_t length, std::uint64_t offset,
                std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  OpenFile file;
  if (!decodeForOffset(h, &file, kAccessRead, offset)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) return fail(fault);
  if (const std::uint32_t fault = injectedFileFault(kxFileRead, nullptr, length)) {
    return fail(fault);
  }
  auto* out = static_cast<char*>(buffer);
  std::uint32_t total = 0;
  while (total < length) {
    const ssize_t n =
        pread(file.fd, out + total, length - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return failErrno(errno);
    }
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return true;
}

bool writeFileAt(FileHandle h, const void* data, std::uint32_t length, std::uint64_t offset,
                 std::uint32_t* done) {
  if (done != nullptr) *done = 0;
  OpenFile file;
  if (!decodeForOffset(h, &file, kAccessWrite, offset)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) return fail(fault);
  const auto* in = static_cast<const char*>(data);
  std::uint32_t total = 0;
  std::uint32_t allowed = 0;
  const std::uint32_t fault = injectedFileFault(kxFileWrite, nullptr, length, &allowed);
  if (fault == 0) allowed = length;
  while (total < allowed) {
    const ssize_t n =
        pwrite(file.fd, in + total, allowed - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done != nullptr) *done = total;
      return failErrno(errno);
    }
    total += static_cast<std::uint32_t>(n);
  }
  if (done != nullptr) *done = total;
  return fault == 0 ? true : fail(fault);
}

bool seekFile(FileHandle h, std::int64_t distance, int method, std::int64_t* newPosition) {
  OpenFile file;
  if (!decodeForTransfer(h, &file)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSeek, nullptr, 0)) return fail(fault);
  std::int64_t base = 0;
  if (method == 1) {
    const off_t current = lseek(file.fd, 0, SEEK_CUR);
    if (current < 0) return failErrno(errno);
    base = current;
  } else if (method == 2) {
    struct stat st {};
    if (fstat(file.fd, &st) != 0) return failErrno(errno);
    base = st.st_size;
  } else if (method != 0) {
    return fail(kErrInvalidParameter);
  }
  std::int64_t target = 0;
  if (__builtin_add_overflow(base, distance, &target) || target < 0) {
    return fail(kErrInvalidParameter);
  }
  if (lseek(file.fd, static_cast<off_t>(target), SEEK_SET) < 0) return failErrno(errno);
  if (newPosition != nullptr) *newPosition = target;
  return true;
}

bool fileSize(FileHandle h, std::uint64_t* size) {
  OpenFile file;
  if (!decodeForTransfer(h, &file)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileSize, nullptr, 0)) return fail(fault);
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return failErrno(errno);
  *size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool setEndOfFile(FileHandle h) {
  OpenFile file;
  if (!decode(h, &file, kAccessWrite)) return false;
  const off_t position = lseek(file.fd, 0, SEEK_CUR);
  if (position < 0) return failErrno(errno);
  if (ftruncate(file.fd, position) != 0) return failErrno(errno);
  return true;
}

bool flushFile(FileHandle h) {
  OpenFile file;
  if (!decode(h, &file, kAccessWrite)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileFlush, nullptr, 0)) return fail(fault);
  if (fsync(file.fd) != 0) return failErrno(errno);
  return true;
}

bool fileLastWriteTime(FileHandle h, CalendarTime* utc) {
  OpenFile file;
  if (!decode(h, &file)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileTime, nullptr, 0)) return fail(fault);
  struct stat st {};
  if (fstat(file.fd, &st) != 0) return failErrno(errno);
  *utc = posix::calendarFromTimespec(st.st_mtim);
  return true;
}

bool setFileLastWriteTime(FileHandle h, const CalendarTime& utc) {
  OpenFile file;
  if (!decode(h, &file, kAccessWrite)) return false;
  timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  if (!posix::timespecFromCalendar(utc, &times[1])) return fail(kErrInvalidParameter);
  if (futimens(file.fd, times) != 0) return failErrno(errno);
  return true;
}

}  // namespace kx::platform
