#include "kx/upgrader/package_format.h"

#include <cstdlib>

#include "kx/platform/profile.h"

namespace kx::upgrader {
namespace {

bool readNumber(const std::string& iniPath, const char* key, std::uint32_t limit,
                std::uint32_t* value) {
  char text[32] = {};
  kx::platform::getPrivateProfileString("Pacote", key, "", text, sizeof text, iniPath.c_str());
  if (text[0] == '\0') return false;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (*end != '\0' || text[0] == '-' || parsed > limit) return false;
  *value = static_cast<std::uint32_t>(parsed);
  return true;
}

}  // namespace

PackageFormat PackageFormat::fromIni(const std::string& iniPath) {
  PackageFormat format;
  std::uint32_t value = 0;
  if (readNumber(iniPath, "ChaveTamanho", 0xFFFFFFFFu, &value)) format.lengthKey = value;
  if (readNumber(iniPath, "ChaveXor", 0xFF, &value))
    format.xorKey = static_cast<std::uint8_t>(value);
  if (readNumber(iniPath, "ChaveSoma", 0xFF, &value))
    format.addKey = static_cast<std::uint8_t>(value);
  if (readNumber(iniPath, "Semente", 0xFF, &value))
    format.payloadSeed = static_cast<std::uint8_t>(value);
  return format;
}

std::uint32_t infoLengthOf(const PackageFormat& format, std::uint32_t first, std::uint32_t second) {
  return (second - format.lengthKey) ^ first;
}

void lengthWordsFor(const PackageFormat& format, std::uint32_t length, std::uint32_t first,
                    std::uint32_t* firstOut, std::uint32_t* secondOut) {
  *firstOut = first;
  *secondOut = (length ^ first) + format.lengthKey;
}

}  // namespace kx::upgrader
