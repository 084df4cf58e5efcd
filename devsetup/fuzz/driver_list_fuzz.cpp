// Any bytes as kxdrv.inf, listed as the installer lists a class's drivers:
// entry n for n = 0, 1, ... while LeEntradaInf finds it. The first byte
// chooses the class.
// Oracles beyond a crash: the list ends (each entry has its own line); an
// entry is the value the profile reader gives for its key "%03u", at most
// 127 characters, found in the file as written; its description is that
// value after the first ',' (the whole value without one) and its module
// file the name before it as KXDRV_ModuleFileName forms it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kx/devsetup/driver_manager.h"
#include "kx/devsetup/driver_ops.h"
#include "kx/kxaux/profile.h"
#include "kx/testing/temp_folder.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
  }
}

const kx::testing::TempFolder& folder() {
  static const kx::testing::TempFolder f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kClasses[] = {"ImpressoraDeCupom", "LeitoraDeBarras", "BalancaDeCaixa",
                                         "LogTerminal"};
  const char* classKey = kClasses[data[0] % 4];
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  folder().write(kx::devsetup::kDriverListFile, file);
  const std::string directory = folder().windows();

  std::size_t lines = 1;
  for (char c : file) lines += c == '\n' || c == '\r';
  std::uint32_t n = 0;
  for (;; ++n) {
    require(n <= lines, "the list ends");
    kx::devsetup::DriverEntry entry;
    if (!kx::devsetup::LeEntradaInf(n, classKey, &entry, directory.c_str())) break;
    char key[16];
    std::snprintf(key, sizeof key, "%03u", static_cast<unsigned>(n + 1));
    char value[512] = {};
    KXAUX_GetProfileString(classKey, key, "", value, 128);
    const std::string_view text(value);
    require(!text.empty() && text.size() <= 127, "a value of 1 to 127 characters");
    require(file.find(key) != std::string_view::npos, "the key is in the file");
    require(file.find(text) != std::string_view::npos, "the value is in the file");
    const auto comma = text.find(',');
    const std::string_view description =
        comma == std::string_view::npos ? text : text.substr(comma + 1);
    require(entry.description == description, "the description follows the first comma");
    const std::string module =
        kx::devsetup::KXDRV_ModuleFileName(text.substr(0, comma)).value_or(std::string());
    require(entry.moduleFile == module, "the module file is the name before the first comma");
    require(entry.moduleFile.size() < kx::devsetup::kModuleFileRoom, "module file fits its room");
  }
  return 0;
}
