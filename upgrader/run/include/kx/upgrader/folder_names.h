// The files of a folder, listed once: each name a package entry may spell
// in another case maps to the name the file has. Replacing and restoring go
// by that name, so a file never changes its spelling, and looking names up
// here costs no listing per file.
#pragma once
#include <string>
#include <unordered_map>

namespace kx::upgrader {

class FolderNames {
 public:
  // Lists the files (not folders) of `folder` (trailing backslash).
  explicit FolderNames(const std::string& folder);

  // The name the file matching `name` (case-blind) has, or nullptr when the
  // folder held none. Where several spellings exist, the smallest by bytes.
  const std::string* find(const std::string& name) const;

 private:
  std::unordered_map<std::string, std::string> byFolded_;
};

}  // namespace kx::upgrader
