// Opening table and index files as the open flags ask, waiting while another
// program holds the file.
#pragma once
#include <cstdint>
#include <string>

#include "kx/storeaccess/wrappers.h"

namespace kx::kxdb {

// How an open waits for a file held by another program. `begin` starts a
// wait (the text names the file); `poll` answers false once the wait is to
// be given up; `end` closes it. One object lives for one waiting open.
class LockWait {
 public:
  virtual ~LockWait() = default;
  virtual void begin(const std::string& text) = 0;
  virtual bool poll() = 0;
  virtual void end() = 0;
};

// A pause between tries; a wait that no operator can give up (no window on
// a screen) answers -9 once the bound has passed.
inline constexpr std::uint32_t kRetryPauseMs = 50;
inline constexpr std::uint32_t kHeadlessWaitBoundMs = 30000;

// 0 and the handle, -2 not found, -9 held by another program (and not to be
// waited for, or the wait given up), -1 any other failure.
int openWithRetry(const std::string& path, std::uint32_t flags, bool mayGiveUpAtOnce,
                  KXHANDLE* handle);

}  // namespace kx::kxdb
