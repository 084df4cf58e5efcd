// A named mutex as a lock file: every program of the user that names the
// mutex opens the same file, and the owner holds an flock on it. The lock
// goes with the owner's descriptor, so a program that ends releases it, as
// Windows releases an abandoned mutex.
//
// The files live in the user's runtime folder ($XDG_RUNTIME_DIR, else
// /tmp/korvanix-<uid>, made private to the user): a Windows session's
// named objects are seen by that session's programs only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/named_mutex.h"

namespace kx::platform {
namespace {

// The folder for named objects, made when missing; empty when it cannot be
// trusted (not ours, not a folder, open to others).
std::string objectFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return runtime;
  const std::string folder = "/tmp/korvanix-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0077) != 0) {
    errno = EACCES;
    return {};
  }
  return folder;
}

// A file name from the object's name: a Windows name may hold '\' (a
// namespace prefix) and any byte; only letters, digits, '-' and '_' pass.
std::string fileNameOf(const char* name) {
  std::string file = "mutex-";
  for (const char* c = name; *c != '\0'; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       b == '-' || b == '_';
    file += plain ? static_cast<char>(b) : '_';
  }
  return file;
}

}  // namespace

NamedMutex::NamedMutex(const char* name, bool initiallyOwned) {
  if (name == nullptr || *name == '\0') {
    setLastError(kErrInvalidName);
    return;
  }
  const std::string folder = objectFolder();
  if (folder.empty()) {
    posix::failErrno(errno);
    return;
  }
  const std::string path = folder + "/" + fileNameOf(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    posix::failErrno(errno);
    return;
  }
  // Held by another holder: opened, not owned.
  owned_ = initiallyOwned && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  handle_ = fd + 1;
}

void NamedMutex::close() {
  if (handle_ == 0) return;
  const int fd = static_cast<int>(handle_ - 1);
  if (owned_) ::flock(fd, LOCK_UN);
  ::close(fd);
  handle_ = 0;
  owned_ = false;
}

}  // namespace kx::platform
