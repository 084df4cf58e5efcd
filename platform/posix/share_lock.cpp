#include "share_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>

#include "errno_map.h"
#include "kx/platform/errors.h"
#include "kx/platform/file.h"

namespace kx::platform::posix {
namespace {

enum ShareByte : off_t { kHasRead, kHasWrite, kDenyRead, kDenyWrite, kDenyDelete };

// Far beyond any real data and still a valid offset with its length.
constexpr off_t kShareBase = INT64_MAX - 64;

struct flock byteLock(short type, ShareByte byte) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareBase + byte;
  lock.l_len = 1;
  return lock;
}

// True when a handle other than `fd` holds the byte. A file system without
// OFD locks answers "free": share modes are then not enforced there.
bool heldByOther(int fd, ShareByte byte) {
  struct flock lock = byteLock(F_WRLCK, byte);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

void hold(int fd, ShareByte byte) {
  struct flock lock = byteLock(F_RDLCK, byte);
  // Fails only where the descriptor is not readable (write-only access to a
  // file this user may not read) or OFD locks are missing; the handle then
  // works but does not restrict others.
  (void)fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

ShareGate::ShareGate(int fd) : fd_(fd), held_(false) {
  int rc;
  do {
    rc = flock(fd_, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  held_ = rc == 0;
}

ShareGate::~ShareGate() {
  if (held_) flock(fd_, LOCK_UN);
}

bool claimShare(int fd, std::uint32_t access, std::uint32_t share) {
  const bool reads = (access & kAccessRead) != 0;
  const bool writes = (access & kAccessWrite) != 0;
  if (!reads && !writes) return true;
  if ((reads && heldByOther(fd, kDenyRead)) || (writes && heldByOther(fd, kDenyWrite)) ||
      (!(share & kShareRead) && heldByOther(fd, kHasRead)) ||
      (!(share & kShareWrite) && heldByOther(fd, kHasWrite))) {
    return fail(kErrSharingViolation);
  }
  if (reads) hold(fd, kHasRead);
  if (writes) hold(fd, kHasWrite);
  if (!(share & kShareRead)) hold(fd, kDenyRead);
  if (!(share & kShareWrite)) hold(fd, kDenyWrite);
  if (!(share & kShareDelete)) hold(fd, kDenyDelete);
  return true;
}

bool deleteDenied(int fd) { return heldByOther(fd, kDenyDelete); }

}  // namespace kx::platform::posix
