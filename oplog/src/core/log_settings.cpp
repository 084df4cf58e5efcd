#include "log_settings.h"

#include "kx/kxaux/profile.h"

namespace kx::oplog {

void LogSettings::read() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  for (std::size_t i = 0; i < keys_.size() && i < kMaxKeys; ++i) {
    values_[i] = KXAUX_GetProfileNumber(section_, keys_[i].name, 0) != 0;
  }
}

void LogSettings::write() const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  for (std::size_t i = 0; i < keys_.size() && i < kMaxKeys; ++i) {
    KXAUX_WriteProfileNumber(section_, keys_[i].name, values_[i] ? 1 : 0);
  }
  KXAUX_ProfFlush();
}

}  // namespace kx::oplog
