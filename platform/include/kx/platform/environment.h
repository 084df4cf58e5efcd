// The process environment (read it with std::getenv).
#pragma once

namespace kx::platform {

// Sets `name` to `value`, or removes it when `value` is null, for this process
// and the C runtime's view of it (getenv). False when the name is invalid.
bool setEnvironment(const char* name, const char* value);

}  // namespace kx::platform
