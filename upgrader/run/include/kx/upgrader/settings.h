// upgrader32.ini beside the updater: the package format's constants
// (section "Pacote") and the signature check (section "Assinatura":
// "Verificar" 0 off, anything else on, "ChavePublica" the trusted Ed25519 key as 64
// hexadecimal digits). Without the file: built-in format, no check.
#pragma once
#include <string>

#include "kx/upgrader/package_format.h"

namespace kx::upgrader {

struct UpdaterSettings {
  PackageFormat format;
  bool checkSignature = false;
  std::string publicKeyHex;

  static UpdaterSettings fromIni(const std::string& iniPath);
};

}  // namespace kx::upgrader
