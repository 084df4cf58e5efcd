/*
 * Turns a module name as written in the setup files into the name of the .d32 file to load.
 */
#include <string>

#include "kx/devsetup/driver_manager.h"

namespace kx::devsetup {

std::optional<std::string> KXDRV_ModuleFileName(std::string_view moduleName) {
  if (moduleName.starts_with("lib")) moduleName.remove_prefix(3);
  if (const auto dot = moduleName.find('.'); dot != std::string_view::npos) {
    moduleName = moduleName.substr(0, dot);
  }
  std::string fileName(moduleName);
  fileName += ".d32";
  // The terminator needs room too: 35 characters plus ".d32" make 39 and fit, while 36 make 40 and
  // are refused.
  if (fileName.size() >= kModuleFileRoom) return std::nullopt;
  return fileName;
}

}  // namespace kx::devsetup
