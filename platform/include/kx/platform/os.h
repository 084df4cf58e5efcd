// Which operating system the code was built for, as a constant, so code
// outside platform/ can choose without an #ifdef.
#pragma once

namespace kx::platform {

#if defined(_WIN32)
inline constexpr bool kIsWindows = true;
#else
inline constexpr bool kIsWindows = false;
#endif

}  // namespace kx::platform
