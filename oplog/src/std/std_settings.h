// oplogstd's settings: section LogTerminal01 of the main setup file.
#pragma once

namespace kx::oplog::stdlog {

struct Settings {
  bool internalCode = false;  // UsaCodigoInterno: the internal product code in sale lines
  bool scramble = false;      // Criptografar: lines stored as scrambled records
  bool mirror = false;        // Espelhar: every record also in the mirror folder
};

Settings readSettings();
void writeSettings(const Settings& settings);

}  // namespace kx::oplog::stdlog
