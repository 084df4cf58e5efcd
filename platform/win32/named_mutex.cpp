#include "kx/platform/named_mutex.h"

#include "kx/platform/errors.h"
#include "kx/platform/win32/win.h"

namespace kx::platform {

NamedMutex::NamedMutex(const char* name, bool initiallyOwned) {
  // Without a name CreateMutex makes a private mutex: not what is asked.
  if (name == nullptr || *name == '\0') {
    setLastError(kErrInvalidName);
    return;
  }
  HANDLE mutex = CreateMutexA(nullptr, initiallyOwned ? TRUE : FALSE, name);
  if (mutex == nullptr) return;
  // An existing mutex is opened; the ownership asked for is not granted.
  owned_ = initiallyOwned && GetLastError() != ERROR_ALREADY_EXISTS;
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

void NamedMutex::close() {
  if (handle_ == 0) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  if (owned_) ReleaseMutex(mutex);
  CloseHandle(mutex);
  handle_ = 0;
  owned_ = false;
}

}  // namespace kx::platform
