// Case-blind name lookups in a folder, answered from a kept listing while the
// folder stands unchanged, so that naming a file that does not exist yet (a
// temporary, a file about to be made) costs one stat of its folder instead of
// a scan of it.
#pragma once
#include <string>

namespace kx::platform::posix {

enum class CaseBlindLookup { kNoFolder, kAbsent, kFound };

// Looks in `folder` for `name` in any case (kFound sets `match`). When several
// spellings exist, the smallest by bytes wins so the choice never depends on
// readdir order. kNoFolder when `folder` is no folder or cannot be read.
CaseBlindLookup findCaseBlind(const std::string& folder, const std::string& name,
                              std::string* match);

}  // namespace kx::platform::posix
