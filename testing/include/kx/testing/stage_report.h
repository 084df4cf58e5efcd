// What kxhost does: loads every module of a folder through the module host,
// sends each the messages a host opens and closes it with, and reports one
// line per module.
#pragma once
#include <ostream>
#include <string>

namespace kx::testing {

// Reports on every "*.d32" in `folder` (native path), in name order, after a
// line with the version of the folder's kxaux32.dll. Each module gets
// DM_LOAD (a DRVLOADINFO without idle callback), DM_OPEN with its class key
// (from the folder's kxdrv.inf when an entry names the module, else
// `defaultClassKey`), DM_CLOSE, DM_FREE, and is unloaded; a refused DM_LOAD
// or DM_OPEN is handled as a host does. Answers 0 when every module loaded
// (also when there were none), 1 when one could not be loaded or was not a
// module, 2 when the folder cannot be read.
int reportModules(const std::string& folder, const std::string& defaultClassKey, std::ostream& out);

}  // namespace kx::testing
