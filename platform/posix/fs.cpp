#include "kx/platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "attributes.h"
#include "errno_map.h"
#include "file_faults.h"
#include "kx/platform/errors.h"
#include "kx/platform/path.h"
#include "share_lock.h"
#include "unique_fd.h"
#include "windows_path.h"

namespace kx::platform {
namespace {

using posix::fail;
using posix::failErrno;
using posix::UniqueFd;

// A descriptor to test share locks through; invalid for folders, links and
// files this user cannot open, which then go unchecked.
UniqueFd lockProbe(const std::string& native) {
  return UniqueFd(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
}

// Copies a file to a name on another file system, for a move that cannot be
// a rename. The target is created exclusively and removed again on failure.
bool copyAcrossDevices(const std::string& from, const std::string& to, const struct stat& st) {
  UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return failErrno(errno, &from);
  UniqueFd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
  if (!out.valid()) return errno == EEXIST ? fail(kErrAlreadyExists) : failErrno(errno, &to);
  std::vector<char> buffer(1 << 17);
  bool ok = true;
  int error = 0;
  for (;;) {
    const ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      error = errno;
      break;
    }
    ssize_t written = 0;
    while (ok && written < n) {
      const ssize_t w = write(out.get(), buffer.data() + written, static_cast<size_t>(n - written));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        ok = false;
        error = errno;
      } else {
        written += w;
      }
    }
    if (!ok) break;
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (ok && (futimens(out.get(), times) != 0 || fsync(out.get()) != 0)) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlink(to.c_str());
    return failErrno(error);
  }
  return true;
}

// rename(2) that never replaces, also where the file system lacks
// RENAME_NOREPLACE (a hard link refuses an existing name atomically).
bool renameNoReplace(const std::string& from, const std::string& to, const struct stat& st) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  if (error == EEXIST) return fail(kErrAlreadyExists);
  if (error == EXDEV) {
    if (S_ISDIR(st.st_mode)) return fail(kErrNotSameDevice);
    if (!copyAcrossDevices(from, to, st)) return false;
    if (unlink(from.c_str()) != 0) return failErrno(errno, &from);
    return true;
  }
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return failErrno(error, &to);
  if (!S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) != 0) {
      return errno == EEXIST ? fail(kErrAlreadyExists) : failErrno(errno, &to);
    }
    unlink(from.c_str());
    return true;
  }
  struct stat existing {};
  if (lstat(to.c_str(), &existing) == 0) return fail(kErrAlreadyExists);
  if (rename(from.c_str(), to.c_str()) != 0) return failErrno(errno, &to);
  return true;
}

// The last component of a Windows path as the caller spelled it.
bool spelledName(const char* windowsPath, std::string* name) {
  posix::WindowsPath parsed;
  if (!posix::absoluteWindowsPath(windowsPath, &parsed) || parsed.parts.empty()) return false;
  *name = parsed.parts.back();
  return true;
}

std::string parentOf(const std::string& native) {
  const std::size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

}  // namespace

std::uint32_t fileAttributes(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return kInvalidAttributes;
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) {
    failErrno(errno, &native);
    return kInvalidAttributes;
  }
  return posix::attributesFromStat(st);
}

bool restrictToOwner(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  if (chmod(native.c_str(), S_IRUSR | S_IWUSR) != 0) return failErrno(errno, &native);
  return true;
}

bool setFileAttributes(const char* path, std::uint32_t attributes) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  struct stat st {};
  if (stat(native.c_str(), &st) != 0) return failErrno(errno, &native);
  if (S_ISDIR(st.st_mode)) return true;  // Windows keeps the bit on folders but never obeys it
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (chmod(native.c_str(), mode) != 0) return failErrno(errno, &native);
  return true;
}

bool deleteFile(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  struct stat st {};
  if (lstat(native.c_str(), &st) != 0) return failErrno(errno, &native);
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && posix::isReadOnlyFile(st))) {
    return fail(kErrAccessDenied);
  }
  UniqueFd probe = lockProbe(native);
  if (probe.valid()) {
    posix::ShareGate gate(probe.get());
    if (posix::deleteDenied(probe.get())) return fail(kErrSharingViolation);
    if (unlink(native.c_str()) != 0) return failErrno(errno, &native);
    return true;
  }
  if (unlink(native.c_str()) != 0) return failErrno(errno, &native);
  return true;
}

bool moveFile(const char* from, const char* to) {
  std::string source;
  std::string target;
  if (!nativePath(from, &source) || !nativePath(to, &target)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRename, from, 0)) return fail(fault);
  struct stat st {};
  if (lstat(source.c_str(), &st) != 0) return failErrno(errno, &source);
  if (target == source) {
    // The target resolved (case-blind) to the source itself: a change of case
    // only, which Windows allows. Spell the name as asked.
    std::string name;
    if (!spelledName(to, &name)) return fail(kErrAlreadyExists);
    target = parentOf(source) + "/" + name;
    if (target == source) return true;
  }
  UniqueFd probe = S_ISDIR(st.st_mode) ? UniqueFd() : lockProbe(source);
  if (!probe.valid()) return renameNoReplace(source, target, st);
  posix::ShareGate gate(probe.get());
  if (posix::deleteDenied(probe.get())) return fail(kErrSharingViolation);
  return renameNoReplace(source, target, st);
}

bool replaceFile(const char* source, const char* target) {
  std::string from;
  std::string to;
  if (!nativePath(source, &from) || !nativePath(target, &to)) return false;
  if (const std::uint32_t fault = injectedFileFault(kxFileRename, source, 0)) return fail(fault);
  struct stat fromSt {};
  if (lstat(from.c_str(), &fromSt) != 0) return failErrno(errno, &from);
  if (S_ISDIR(fromSt.st_mode)) return fail(kErrAccessDenied);
  struct stat toSt {};
  const bool targetExists = lstat(to.c_str(), &toSt) == 0;
  if (targetExists && (S_ISDIR(toSt.st_mode) || posix::isReadOnlyFile(toSt))) {
    return fail(kErrAccessDenied);
  }
  if (targetExists && fromSt.st_dev == toSt.st_dev && fromSt.st_ino == toSt.st_ino) return true;

  UniqueFd fromProbe = lockProbe(from);
  UniqueFd toProbe = targetExists ? lockProbe(to) : UniqueFd();
  // Two gates are always taken in inode order, so crossing replaces never deadlock.
  const bool targetFirst = targetExists && toSt.st_ino < fromSt.st_ino;
  const int firstFd = targetFirst ? toProbe.get() : fromProbe.get();
  const int secondFd = targetFirst ? fromProbe.get() : toProbe.get();
  std::unique_ptr<posix::ShareGate> first;
  std::unique_ptr<posix::ShareGate> second;
  if (firstFd >= 0) first = std::make_unique<posix::ShareGate>(firstFd);
  if (secondFd >= 0) second = std::make_unique<posix::ShareGate>(secondFd);
  // As MoveFileEx answers: an open source is a sharing violation, an open
  // target (which the rename would delete) is access denied.
  if (fromProbe.valid() && posix::deleteDenied(fromProbe.get())) return fail(kErrSharingViolation);
  if (toProbe.valid() && posix::deleteDenied(toProbe.get())) return fail(kErrAccessDenied);
  if (rename(from.c_str(), to.c_str()) != 0) return failErrno(errno, &to);
  return true;
}

bool createDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  if (mkdir(native.c_str(), 0777) != 0) {
    return errno == ENOENT ? fail(kErrPathNotFound) : failErrno(errno, &native);
  }
  return true;
}

bool flushDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  UniqueFd folder(open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return failErrno(errno, &native);
  if (const std::uint32_t fault = injectedFileFault(kxFileFlush, path, 0)) return fail(fault);
  if (fsync(folder.get()) != 0) return failErrno(errno, &native);
  return true;
}

bool removeDirectory(const char* path) {
  std::string native;
  if (!nativePath(path, &native)) return false;
  if (rmdir(native.c_str()) == 0) return true;
  const int error = errno;
  struct stat st {};
  if (error == ENOTDIR && lstat(native.c_str(), &st) == 0) return fail(kErrDirectory);
  if (error == EEXIST) return fail(kErrDirNotEmpty);
  return failErrno(error, &native);
}

}  // namespace kx::platform
