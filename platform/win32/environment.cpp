#include "kx/platform/environment.h"

#include <cstdlib>

namespace kx::platform {

// _putenv_s changes both the C runtime's copy (getenv) and the process's own
// block (GetEnvironmentVariable, GetTempPath); an empty value removes the name.
bool setEnvironment(const char* name, const char* value) {
  if (name == nullptr) return false;
  return _putenv_s(name, value != nullptr ? value : "") == 0;
}

}  // namespace kx::platform
