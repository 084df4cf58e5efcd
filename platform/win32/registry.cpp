/*
 * Reads one string value from the Windows registry into a caller's buffer, or tells how large that
 * buffer must be. The key is opened for querying only and closed on every way out by a small owner
 * class. Results are Windows error codes or the platform's own, and the size handed back always
 * has room for a final NUL.
 */
#include "kx/platform/registry.h"

#include "kx/platform/errors.h"
#include "kx/platform/win32/win.h"

namespace kx::platform {
namespace {

HKEY rootKey(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::kClassesRoot:
      return HKEY_CLASSES_ROOT;
    case RegistryRoot::kCurrentUser:
      return HKEY_CURRENT_USER;
    case RegistryRoot::kLocalMachine:
      return HKEY_LOCAL_MACHINE;
    case RegistryRoot::kUsers:
      return HKEY_USERS;
  }
  // Reached only by a value outside the enumeration; opening a key under a null root then fails
  // with an error code.
  return nullptr;
}

// Closes the key when it goes out of scope. out() is meant for a single open, as it does not close
// a key already held.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::uint32_t realReadRegistryString(RegistryRoot root, const char* subKey, const char* valueName,
                                     char* buffer, std::uint32_t* size) {
  if (size == nullptr) return kErrInvalidParameter;
  OpenKey key;
  const LONG opened =
      RegOpenKeyExA(rootKey(root), subKey != nullptr ? subKey : "", 0, KEY_QUERY_VALUE, key.out());
  if (opened != ERROR_SUCCESS) return static_cast<std::uint32_t>(opened);

  // An empty name means the key's default value, just as null does.
  const char* name = valueName != nullptr && *valueName != '\0' ? valueName : nullptr;
  DWORD type = 0;
  // With no buffer the call only asks for the size, and what `*size` held before does not matter.
  DWORD bytes = buffer != nullptr ? *size : 0;
  const LONG read =
      RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  if (read != ERROR_SUCCESS && read != ERROR_MORE_DATA) return static_cast<std::uint32_t>(read);
  // Numbers and binary data are reported as if the value did not exist. REG_EXPAND_SZ text is
  // returned with its %variables% unexpanded.
  if (type != REG_SZ && type != REG_EXPAND_SZ) return kErrFileNotFound;
  // A string may be stored without its NUL; the caller always gets one.
  const bool terminated =
      read == ERROR_SUCCESS && buffer != nullptr && bytes > 0 && buffer[bytes - 1] == '\0';
  // "COM1" stored with its NUL is 5 bytes and needs 5; stored without it, 4 bytes also need 5.
  // When only the size is asked for, the ending cannot be seen, so one byte is added in any case
  // and the answer may be one too many.
  const DWORD needed = terminated ? bytes : bytes + 1;
  // The second test catches text that fits only without its NUL: 4 unterminated bytes in a buffer
  // of 4 read successfully, yet the caller is told to bring 5.
  if (read == ERROR_MORE_DATA || (buffer != nullptr && needed > *size)) {
    *size = read == ERROR_MORE_DATA ? bytes + 1 : needed;
    return kErrMoreData;
  }
  // In range, because the check above made sure that bytes + 1 is not more than `*size`.
  if (buffer != nullptr && !terminated) buffer[bytes] = '\0';
  *size = needed;
  return kErrSuccess;
}

}  // namespace kx::platform
