#include "kx/upgrader/settings.h"

#include "kx/platform/profile.h"

namespace kx::upgrader {

UpdaterSettings UpdaterSettings::fromIni(const std::string& iniPath) {
  UpdaterSettings settings;
  settings.format = PackageFormat::fromIni(iniPath);
  char text[160] = {};
  kx::platform::getPrivateProfileString("Assinatura", "Verificar", "0", text, sizeof text,
                                        iniPath.c_str());
  // Only an explicit 0 (or no key) turns the check off: a mistyped value
  // must not leave packages unchecked.
  settings.checkSignature = std::string(text) != "0";
  kx::platform::getPrivateProfileString("Assinatura", "ChavePublica", "", text, sizeof text,
                                        iniPath.c_str());
  settings.publicKeyHex = text;
  return settings;
}

}  // namespace kx::upgrader
