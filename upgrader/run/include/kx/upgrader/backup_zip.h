// The backup of the installed files a package replaces: added under their
// bare names, at level 9, to the backup zip of the installed release. A name
// the zip already holds is kept as it is: the first backup of a file is the
// copy of the release it came with.
#pragma once
#include <string>
#include <vector>

namespace kx::upgrader {

struct BackupResult {
  bool ok = false;
  std::vector<std::string> added, kept;  // names, Windows-1252
};

// `folder` holds the files (trailing backslash); `names` are bare names of
// files that exist there. The zip is written whole or not at all.
BackupResult addToBackup(const std::string& zipPath, const std::string& folder,
                         const std::vector<std::string>& names);

}  // namespace kx::upgrader
