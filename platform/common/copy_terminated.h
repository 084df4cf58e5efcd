// Text into a caller's buffer the way the Windows calls hand it out: cut to
// size - 1 characters and always terminated.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kx::platform {

// The characters copied, without the NUL; nothing for a null or empty buffer.
inline std::uint32_t copyTerminated(std::string_view text, char* buffer, std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

}  // namespace kx::platform
