/*
 * Lists a folder's files once and answers case-blind lookups with the names as they are spelled on
 * disk. The constructor fills the map and find only reads it, so files created later are not seen.
 * A folder that cannot be listed looks the same as an empty one.
 */
#include "kx/upgrader/folder_names.h"

#include "kx/platform/fs.h"

namespace kx::upgrader {
namespace {

std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

FolderNames::FolderNames(const std::string& folder) {
  namespace kp = kx::platform;
  kp::FindEntry entry;
  auto finder = kp::findFirst((folder + "*").c_str(), &entry);
  for (bool more = finder != nullptr; more; more = finder->next(&entry)) {
    if (entry.attributes & kp::kAttrDirectory) continue;
    auto [at, added] = byFolded_.try_emplace(folded(entry.name), entry.name);
    // Where names differ only in case, the smallest in byte order wins, whatever order the listing
    // has: "KX.dll" before "kx.dll".
    if (!added && entry.name < at->second) at->second = entry.name;
  }
}

// The pointer leads into the map and must not outlive this object.
const std::string* FolderNames::find(const std::string& name) const {
  const auto at = byFolded_.find(folded(name));
  return at == byFolded_.end() ? nullptr : &at->second;
}

}  // namespace kx::upgrader
