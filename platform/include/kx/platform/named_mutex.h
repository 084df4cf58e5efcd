// A mutex known by its name to every program of the machine (on Windows, of
// the logon session), as CreateMutex makes one: a library that must run
// once at a time names one and holds it while it is loaded.
//
// Creating one that another program already made is no failure: the object
// is shared and this holder does not own it. Only a name that cannot be
// made (another kind of object has it, no access) fails.
#pragma once
#include <cstdint>

namespace kx::platform {

class NamedMutex {
 public:
  NamedMutex() = default;
  // Creates or opens `name`, taking ownership when asked and no other holder
  // owns it. Check valid(); on failure lastError() says why.
  NamedMutex(const char* name, bool initiallyOwned);
  ~NamedMutex() { close(); }
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool valid() const { return handle_ != 0; }
  bool owned() const { return owned_; }
  // Gives up ownership (when held) and the object.
  void close();

 private:
  std::intptr_t handle_ = 0;  // the backend's object; 0 when none
  bool owned_ = false;
};

}  // namespace kx::platform
