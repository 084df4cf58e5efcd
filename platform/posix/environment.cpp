#include "kx/platform/environment.h"

#include <cstdlib>

namespace kx::platform {

bool setEnvironment(const char* name, const char* value) {
  if (name == nullptr) return false;
  return (value != nullptr ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

}  // namespace kx::platform
