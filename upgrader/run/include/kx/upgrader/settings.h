// upgrader32.ini beside the updater: the package format's constants
// (section "Pacote") and the signature check (section "Assinatura":
// "Verificar" 0 off, anything else on, "ChavePublica" the trusted Ed25519 key as 64
// hexadecimal digits) and the bounds on a package's zip (section "Limites":
// "MaxArquivos" entries, "MaxMegabytes" expanded size; a value that is not
// a positive number keeps the default). Without the file: built-in format,
// no check, default bounds.
#pragma once
#include <string>

#include "kx/upgrader/package_format.h"
#include "kx/upgrader/package_zip.h"

namespace kx::upgrader {

struct UpdaterSettings {
  PackageFormat format;
  bool checkSignature = false;
  std::string publicKeyHex;
  // Well above the largest release (a few hundred files, tens of MB).
  PackageLimits limits{2000, 512};

  static UpdaterSettings fromIni(const std::string& iniPath);
};

}  // namespace kx::upgrader
