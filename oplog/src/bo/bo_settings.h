// oplogbo's settings: section LogTerminalKXLOJA of the main setup file.
#pragma once
#include <cstddef>

#include "log_settings.h"

namespace kx::oplog::bolog {

// The settings by their place in kSettingKeys.
enum BoSetting : std::size_t {
  kBarcodes,  // UsaBarras: sale lines carry the bar code, with their own types
  kMirror,    // Espelhar: every record also in the mirror folder
};

inline constexpr const char* kSettingsSection = "LogTerminalKXLOJA";
inline constexpr SettingKey kSettingKeys[] = {{"UsaBarras", 102}, {"Espelhar", 103}};

}  // namespace kx::oplog::bolog
