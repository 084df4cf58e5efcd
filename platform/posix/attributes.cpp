#include "attributes.h"

#include "kx/platform/fs.h"

namespace kx::platform::posix {

std::uint32_t attributesFromStat(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return kAttrDirectory;
  return kAttrArchive | (isReadOnlyFile(st) ? kAttrReadOnly : 0u);
}

}  // namespace kx::platform::posix
