/*
 * Reads and writes the settings of both services in one section of the setup file. Both directions
 * first select that file, then go key by key. Loading also puts values in order, replacing a
 * time-out of 0 and ending the authorization folder in a backslash, so a save after a load writes
 * the corrected values back.
 */
#include "settings.h"

#include "kx/kxaux/profile.h"

namespace kx::data {
namespace {

constexpr const char* kSection = "Convenio Padrao";
constexpr std::uint32_t kDefaultTimeOut = 180000;

std::string text(const char* key, const std::string& fallback) {
  // Room for kTextMax characters and the NUL.
  char buffer[ConvSettings::kTextMax + 1] = {};
  KXAUX_GetProfileString(kSection, key, fallback.c_str(), buffer, sizeof buffer);
  return buffer;
}

// A time-out of 0 would mean waiting for ever: the default serves instead.
std::uint32_t timeOut(const char* key) {
  const std::uint32_t value = KXAUX_GetProfileNumber(kSection, key, kDefaultTimeOut);
  return value == 0 ? kDefaultTimeOut : value;
}

}  // namespace

void ConvSettings::load() {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  // Only 1 switches a flag on; 2, for instance, reads as off. With the key absent this service is
  // off, while UsaVidaLink below defaults to on.
  usaEPharma = KXAUX_GetProfileNumber(kSection, "UsaEPharma", 0) == 1;
  epGerarTrace = KXAUX_GetProfileNumber(kSection, "EPGerarTrace", 0) == 1;
  epArquivoTX = text("EPArquivoTX", "c:\\e-pharma\\env\\x.txt");
  epArquivoRX = text("EPArquivoRX", "c:\\e-pharma\\rec\\x.txt");
  epDirAutorizacao = text("EPDirAutorizacao", "c:\\e-pharma\\int\\");
  // "c:\x" becomes "c:\x\". An empty folder stays empty, and one already at 127 characters is left
  // alone, since one more would not fit when the setting is read back.
  if (!epDirAutorizacao.empty() && epDirAutorizacao.back() != '\\' &&
      epDirAutorizacao.size() < kTextMax) {
    epDirAutorizacao += '\\';
  }
  epTimeOut = timeOut("EPTimeOut");
  epComandoAtivacao = text("EPComandoAtivacao", "c:\\e-pharma\\e-pharma.exe");
  usaVidaLink = KXAUX_GetProfileNumber(kSection, "UsaVidaLink", 1) == 1;
  vlGerarTrace = KXAUX_GetProfileNumber(kSection, "VLGerarTrace", 0) == 1;
  vlDirIO = text("VLDirIO", "d:\\servidor\\vidalink\\");
  vlTimeOut = timeOut("VLTimeOut");
}

void ConvSettings::save() const {
  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  // Flags are written as 1 or 0, the form that load tests for.
  KXAUX_WriteProfileNumber(kSection, "UsaEPharma", usaEPharma ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, "EPGerarTrace", epGerarTrace ? 1 : 0);
  KXAUX_WriteProfileString(kSection, "EPArquivoTX", epArquivoTX.c_str());
  KXAUX_WriteProfileString(kSection, "EPArquivoRX", epArquivoRX.c_str());
  KXAUX_WriteProfileString(kSection, "EPDirAutorizacao", epDirAutorizacao.c_str());
  KXAUX_WriteProfileNumber(kSection, "EPTimeOut", epTimeOut);
  KXAUX_WriteProfileString(kSection, "EPComandoAtivacao", epComandoAtivacao.c_str());
  KXAUX_WriteProfileNumber(kSection, "UsaVidaLink", usaVidaLink ? 1 : 0);
  KXAUX_WriteProfileNumber(kSection, "VLGerarTrace", vlGerarTrace ? 1 : 0);
  KXAUX_WriteProfileString(kSection, "VLDirIO", vlDirIO.c_str());
  KXAUX_WriteProfileNumber(kSection, "VLTimeOut", vlTimeOut);
  // Comes after the last write, so that the flush covers all the keys.
  KXAUX_ProfFlush();
}

}  // namespace kx::data
