// A registry for tests: while installed, every registry read of the process
// is answered from here and nothing else (a key not set here does not exist).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "kx/platform/registry.h"

namespace kx::testing {

class FakeRegistry {
 public:
  FakeRegistry();
  ~FakeRegistry();
  FakeRegistry(const FakeRegistry&) = delete;
  FakeRegistry& operator=(const FakeRegistry&) = delete;

  // Creates the key (and the value; an empty name is the default value).
  void setValue(kx::platform::RegistryRoot root, const std::string& subKey,
                const std::string& valueName, const std::string& value);
  void createKey(kx::platform::RegistryRoot root, const std::string& subKey);

  // Used by the platform seam; answers as readRegistryString.
  std::uint32_t read(kx::platform::RegistryRoot root, const char* subKey, const char* valueName,
                     char* buffer, std::uint32_t* size) const;

  static FakeRegistry* current();

 private:
  // Keyed by root and lower-case key path, then by lower-case value name.
  std::map<std::string, std::map<std::string, std::string>> keys_;
  FakeRegistry* previous_;
};

}  // namespace kx::testing
