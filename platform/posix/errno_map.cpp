#include "errno_map.h"

#include <sys/stat.h>

#include <cerrno>

#include "kx/platform/errors.h"

namespace kx::platform::posix {

std::uint32_t winErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return kErrSuccess;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kErrAccessDenied;
    case EROFS:
      return kErrWriteProtect;
    case EEXIST:
      return kErrAlreadyExists;
    case ENOTEMPTY:
      return kErrDirNotEmpty;
    case ENAMETOOLONG:
      return kErrFilenameExcedRange;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case ENOMEM:
      return kErrNotEnoughMemory;
    case EBADF:
      return kErrInvalidHandle;
    case EBUSY:
      return kErrBusy;
    case ETXTBSY:
      return kErrSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrDiskFull;
    case EXDEV:
      return kErrNotSameDevice;
    case EINVAL:
      return kErrInvalidParameter;
    case ELOOP:
      return kErrPathNotFound;
    case EAGAIN:
      return kErrLockViolation;
    case ENOSYS:
    case EOPNOTSUPP:
      return kErrNotSupported;
    default:
      return kErrGenFailure;
  }
}

std::uint32_t missingError(const std::string& native) {
  const std::size_t slash = native.find_last_of('/');
  std::string parent;
  if (slash == std::string::npos) {
    parent = ".";
  } else if (slash == 0) {
    parent = "/";
  } else {
    parent = native.substr(0, slash);
  }
  struct stat st {};
  if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrFileNotFound;
  return kErrPathNotFound;
}

bool failErrno(int error, const std::string* native) {
  std::uint32_t code = winErrorFromErrno(error);
  if (error == ENOENT && native != nullptr) code = missingError(*native);
  setLastError(code);
  return false;
}

bool fail(std::uint32_t winError) {
  setLastError(winError);
  return false;
}

}  // namespace kx::platform::posix
