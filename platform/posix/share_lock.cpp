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

// Laid out so that the facts an ordinary open holds, and those it tests, lie
// side by side: each run of neighbouring bytes is one call.
enum ShareByte : off_t { kHasRead, kDenyDelete, kHasWrite, kDenyWrite, kDenyRead, kShareBytes };

// Far beyond any real data and still a valid offset with its length.
constexpr off_t kShareBase = INT64_MAX - 64;

using ByteSet = unsigned;  // bit n: ShareByte n

ByteSet bit(ShareByte byte) { return 1u << byte; }

struct flock byteLock(short type, off_t first, off_t count) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kShareBase + first;
  lock.l_len = count;
  return lock;
}

// Calls `each(first, count)` for every run of neighbouring bytes in `bytes`
// until it answers false; false then.
template <typename Each>
bool forEachRun(ByteSet bytes, Each each) {
  for (off_t first = 0; first < kShareBytes;) {
    if (!(bytes & (1u << first))) {
      ++first;
      continue;
    }
    off_t end = first;
    while (end < kShareBytes && (bytes & (1u << end))) ++end;
    if (!each(first, end - first)) return false;
    first = end;
  }
  return true;
}

// True when a handle other than `fd` holds any of `bytes`. A file system
// without OFD locks answers "free": share modes are then not enforced there.
bool heldByOther(int fd, ByteSet bytes) {
  return !forEachRun(bytes, [fd](off_t first, off_t count) {
    struct flock lock = byteLock(F_WRLCK, first, count);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
    return lock.l_type == F_UNLCK;
  });
}

void hold(int fd, ByteSet bytes) {
  forEachRun(bytes, [fd](off_t first, off_t count) {
    struct flock lock = byteLock(F_RDLCK, first, count);
    // Fails only where the descriptor is not readable (write-only access to a
    // file this user may not read) or OFD locks are missing; the handle then
    // works but does not restrict others.
    (void)fcntl(fd, F_OFD_SETLK, &lock);
    return true;
  });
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
  ByteSet conflicts = 0;
  if (reads) conflicts |= bit(kDenyRead);
  if (writes) conflicts |= bit(kDenyWrite);
  if (!(share & kShareRead)) conflicts |= bit(kHasRead);
  if (!(share & kShareWrite)) conflicts |= bit(kHasWrite);
  if (heldByOther(fd, conflicts)) return fail(kErrSharingViolation);
  ByteSet facts = 0;
  if (reads) facts |= bit(kHasRead);
  if (writes) facts |= bit(kHasWrite);
  if (!(share & kShareRead)) facts |= bit(kDenyRead);
  if (!(share & kShareWrite)) facts |= bit(kDenyWrite);
  if (!(share & kShareDelete)) facts |= bit(kDenyDelete);
  hold(fd, facts);
  return true;
}

bool deleteDenied(int fd) { return heldByOther(fd, bit(kDenyDelete)); }

}  // namespace kx::platform::posix
