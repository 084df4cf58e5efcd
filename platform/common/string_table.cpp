#include "kx/platform/string_table.h"

#include <cstring>

namespace kx::platform {

const char* StringTable::find(std::uint32_t id) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return entries_[i].text;
  }
  return nullptr;
}

const char* StringTable::text(std::uint32_t id, const char* fallback) const {
  const char* found = find(id);
  return found != nullptr ? found : fallback;
}

std::uint32_t StringTable::load(std::uint32_t id, char* buffer, std::uint32_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  const char* found = find(id);
  const std::size_t length = found != nullptr ? std::strlen(found) : 0;
  const std::size_t n = length < size - 1 ? length : size - 1;
  if (n > 0) std::memcpy(buffer, found, n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

}  // namespace kx::platform
