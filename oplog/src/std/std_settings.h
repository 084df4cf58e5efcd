// oplogstd's settings: section LogTerminal01 of the main setup file.
#pragma once
#include <cstddef>

#include "log_settings.h"

namespace kx::oplog::stdlog {

// The settings by their place in kSettingKeys.
enum StdSetting : std::size_t {
  kInternalCode,  // UsaCodigoInterno: the internal product code in sale lines
  kScramble,      // Criptografar: lines stored as scrambled records
  kMirror,        // Espelhar: every record also in the mirror folder
};

inline constexpr const char* kSettingsSection = "LogTerminal01";
inline constexpr SettingKey kSettingKeys[] = {
    {"UsaCodigoInterno", 101}, {"Criptografar", 102}, {"Espelhar", 103}};

}  // namespace kx::oplog::stdlog
