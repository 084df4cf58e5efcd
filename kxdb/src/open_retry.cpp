/*
 * Opens or creates a file, tries again for as long as access is refused and the wait allows it,
 * then reduces the outcome to 0, -9, -2 or -1.
 */
#include "open_retry.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "wait_window.h"

namespace kx::kxdb {

namespace {

constexpr std::uint32_t kFlagsWrite = 0x03;
constexpr std::uint32_t kFlagExclusive = 0x10;
constexpr std::uint32_t kFlagDenyWrite = 0x20;
constexpr std::uint32_t kFlagCreate = 0x1000;
constexpr std::uint32_t kFlagNoWait = 0x80000000u;

int openMode(std::uint32_t flags) {
  int mode = (flags & kFlagsWrite) != 0 ? (RFOPEN_READ | RFOPEN_WRITE) : RFOPEN_READ;
  if ((flags & kFlagExclusive) != 0) {
    mode |= RFOPEN_DENYREAD | RFOPEN_DENYWRITE;
  } else if ((flags & kFlagDenyWrite) != 0) {
    mode |= RFOPEN_DENYWRITE | RFOPEN_DENYREAD;
  }
  return mode;
}

int tryOpen(const std::string& path, std::uint32_t flags, KXHANDLE* handle) {
  if ((flags & kFlagCreate) != 0) return FileCreate(path.c_str(), handle);
  return FileOpen(path.c_str(), openMode(flags), handle);
}

}  // namespace

int openWithRetry(const std::string& path, std::uint32_t flags, bool mayGiveUpAtOnce,
                  KXHANDLE* handle) {
  std::unique_ptr<LockWait> wait;
  int result;
  for (;;) {
    result = tryOpen(path, flags, handle);
    // Only a refused access is worth another try; success and other errors leave the loop at once.
    if (result != RFERR_ACCESS) break;
    if (mayGiveUpAtOnce && (flags & kFlagNoWait) != 0) {
      result = -9;
      break;
    }
    // The wait starts at the first refusal, so an open that succeeds at once creates none. That
    // pass retries straight after begin; later refusals go through poll, and its false ends the
    // loop with -9.
    if (!wait) {
      wait = makeWindowWait();
      std::string text = "[0000] " + path;
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      wait->begin(text);
    } else if (!wait->poll()) {
      result = -9;
      break;
    }
  }
  // Reached from every break, so a wait that was begun is also ended.
  if (wait) wait->end();
  if (result == 0) return 0;
  if (result == -9) return -9;
  if (result == RFERR_NOTFOUND) return -2;
  return -1;
}

}  // namespace kx::kxdb
