// A window of the front-end for modules that post to it: its handle is only
// an address, and what was posted to it is read back from the thread's
// posted-message queue (POSIX backend; a Win32 PostMessage needs a real
// window).
#pragma once
#include <cstdint>
#include <vector>

#include "kx/platform/messages.h"

namespace kx::testing {

class WindowStub {
 public:
  WindowStub() = default;
  WindowStub(const WindowStub&) = delete;
  WindowStub& operator=(const WindowStub&) = delete;

  kx::platform::WindowHandle handle() { return this; }
  // Takes this window's posted messages off the calling thread's queue and
  // adds them to posted(); messages for other windows are dropped.
  const std::vector<kx::platform::Message>& posted();
  void clear() { posted_.clear(); }

 private:
  std::vector<kx::platform::Message> posted_;
};

}  // namespace kx::testing
