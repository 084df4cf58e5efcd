// oploggen's settings: section LogTerminal of the main setup file.
#pragma once
#include <cstddef>

#include "log_settings.h"

namespace kx::oplog::genlog {

// The settings by their place in kSettingKeys.
enum GenSetting : std::size_t {
  kNoAudit,       // SemAuditoria: kept and shown only
  kInternalCode,  // UsaCodigoInterno: the internal product code in sale lines
  kCounter,       // UsaContador: each line ends in its counter
};

inline constexpr const char* kSettingsSection = "LogTerminal";
inline constexpr SettingKey kSettingKeys[] = {
    {"SemAuditoria", 101}, {"UsaCodigoInterno", 102}, {"UsaContador", 103}};

}  // namespace kx::oplog::genlog
