/*
 * Reads the updater's settings from an INI file; a missing or malformed limit falls back to the
 * built-in value instead of failing.
 */
#include "kx/upgrader/settings.h"

#include <cstdlib>

#include "kx/platform/profile.h"

namespace kx::upgrader {
namespace {

// A positive decimal number, or `fallback`.
std::uint64_t positive(const std::string& iniPath, const char* key, std::uint64_t fallback) {
  char text[32] = {};
  kx::platform::getPrivateProfileString("Limites", key, "", text, sizeof text, iniPath.c_str());
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // strtoull skips leading spaces and accepts a sign, so "-1" would become a huge number; the
  // first character must therefore be a digit. "12x" leaves end on the x, and an overflow gives a
  // value above the 2^40 cap, so both take the fallback.
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || value == 0 || value > (1ull << 40)) {
    return fallback;
  }
  return value;
}

}  // namespace

UpdaterSettings UpdaterSettings::fromIni(const std::string& iniPath) {
  UpdaterSettings settings;
  settings.format = PackageFormat::fromIni(iniPath);
  char text[160] = {};
  kx::platform::getPrivateProfileString("Assinatura", "Verificar", "0", text, sizeof text,
                                        iniPath.c_str());
  // Only an explicit 0 (or no key) turns the check off: a mistyped value
  // must not leave packages unchecked.
  settings.checkSignature = std::string(text) != "0";
  // The key text is stored as read; ed25519Verify later refuses anything but 64 hex digits.
  kx::platform::getPrivateProfileString("Assinatura", "ChavePublica", "", text, sizeof text,
                                        iniPath.c_str());
  settings.publicKeyHex = text;
  // The struct's own defaults go in as fallbacks, so a bad entry keeps them.
  settings.limits.maxEntries = positive(iniPath, "MaxArquivos", settings.limits.maxEntries);
  settings.limits.maxMegabytes = positive(iniPath, "MaxMegabytes", settings.limits.maxMegabytes);
  return settings;
}

}  // namespace kx::upgrader
