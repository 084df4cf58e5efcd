#include "kx/platform/string_table.h"

#include "copy_terminated.h"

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
  const char* found = find(id);
  return copyTerminated(found != nullptr ? found : "", buffer, size);
}

}  // namespace kx::platform
