#include "std_settings.h"

#include "kx/kxaux/profile.h"

namespace kx::oplog::stdlog {
namespace {

constexpr const char* kSection = "LogTerminal01";
constexpr const char* kInternalCode = "UsaCodigoInterno";
constexpr const char* kScramble = "Criptografar";
constexpr const char* kMirror = "Espelhar";

}  // namespace

Settings readSettings() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  Settings s;
  s.internalCode = KXAUX_GetProfileNumber(kSection, kInternalCode, 0) != 0;
  s.scramble = KXAUX_GetProfileNumber(kSection, kScramble, 0) != 0;
  s.mirror = KXAUX_GetProfileNumber(kSection, kMirror, 0) != 0;
  return s;
}

void writeSettings(const Settings& s) {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  KXAUX_WriteProfileNumber(kSection, kInternalCode, s.internalCode ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, kScramble, s.scramble ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, kMirror, s.mirror ? 1 : 0);
  KXAUX_ProfFlush();
}

}  // namespace kx::oplog::stdlog
