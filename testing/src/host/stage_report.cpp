#include "kx/testing/stage_report.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "kx/platform/abi.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/platform/profile.h"
#include "kx/testing/exported_proc.h"
#include "kx/testing/module_host.h"

namespace fs = std::filesystem;

namespace kx::testing {
namespace {

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The sections of a setup file (null section) or the keys of one section.
std::vector<std::string> profileNames(const char* section, const std::string& file) {
  std::vector<char> buffer(32768);
  const std::uint32_t length = kx::platform::getPrivateProfileString(
      section, nullptr, "", buffer.data(), static_cast<std::uint32_t>(buffer.size()), file.c_str());
  std::vector<std::string> names;
  for (std::size_t at = 0; at < length && buffer[at] != '\0';) {
    names.emplace_back(buffer.data() + at);
    at += names.back().size() + 1;
  }
  return names;
}

// The module file an installable-driver entry names: a leading "lib" (lower
// case) dropped, cut at the first '.', ".d32" appended.
std::string moduleFileOf(std::string name) {
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);
  const auto dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".d32";
}

// The class whose section in the folder's kxdrv.inf lists `moduleFile`,
// the file read by the setup-file rules (comments, trimming, quotes).
std::string classFromInf(const fs::path& folder, const std::string& moduleFile) {
  const std::string inf = kx::platform::windowsForm((folder / "kxdrv.inf").string());
  for (const std::string& section : profileNames(nullptr, inf)) {
    for (const std::string& key : profileNames(section.c_str(), inf)) {
      char value[1024];
      kx::platform::getPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value,
                                            inf.c_str());
      const std::string entry(value);
      const std::string module = trimmed(entry.substr(0, entry.find(',')));
      if (!module.empty() && sameNameIgnoringCase(moduleFileOf(module), moduleFile)) {
        return section;
      }
    }
  }
  return {};
}

// Keeps the folder's kxaux32.dll loaded while the modules run, so they bind
// to it, and reports its version.
class AuxLibrary {
 public:
  explicit AuxLibrary(const fs::path& folder) {
    const fs::path file = folder / "kxaux32.dll";
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    present_ = true;
    library_ = kx::platform::loadLibrary(file.string().c_str());
  }
  ~AuxLibrary() { kx::platform::freeLibrary(library_); }
  AuxLibrary(const AuxLibrary&) = delete;
  AuxLibrary& operator=(const AuxLibrary&) = delete;

  std::string describe() const {
    if (!present_) return "kxaux32.dll: not in the folder";
    if (library_ == nullptr) return "kxaux32.dll: cannot be loaded";
    using GetVersionProc = std::uint32_t(KX_STDCALL*)();
    const auto getVersion = kx::testing::exportedProc<GetVersionProc>(library_, "KXAUX_GetVersion");
    if (getVersion == nullptr) return "kxaux32.dll: no KXAUX_GetVersion";
    char text[64];
    std::snprintf(text, sizeof text, "kxaux32.dll: version 0x%08X",
                  static_cast<unsigned>(getVersion()));
    return text;
  }

 private:
  bool present_ = false;
  kx::platform::LibraryHandle library_ = nullptr;
};

std::string answer(const char* name, std::int32_t result) {
  return std::string(name) + "=" + std::to_string(result);
}

// Opens and closes one module; false when it is no loadable module.
bool reportModule(const fs::path& folder, const std::string& file,
                  const std::string& defaultClassKey, std::ostream& out) {
  std::string classKey = classFromInf(folder, file);
  if (classKey.empty()) classKey = defaultClassKey;
  ModuleHost host((folder / file).string());
  out << file << ": ";
  if (!host.loaded()) {
    out << host.error() << "\n";
    return false;
  }
  out << host.entryName() << ", class " << (classKey.empty() ? "(none)" : classKey) << ": ";
  const std::int32_t loaded = host.load(ModuleHost::LoadInfo::kNullIdle);
  out << answer("DM_LOAD", loaded);
  if (loaded == 0) {
    host.unload();
    out << " (refused, unloaded)\n";
    return true;
  }
  const std::int32_t opened = host.open(classKey.c_str());
  out << " " << answer("DM_OPEN", opened);
  if (opened == 0) {
    out << " (refused) " << answer("DM_FREE", host.free()) << "\n";
    host.unload();
    return true;
  }
  out << " " << answer("DM_CLOSE", host.close());
  out << " " << answer("DM_FREE", host.free()) << "\n";
  host.unload();
  return true;
}

}  // namespace

int reportModules(const std::string& folderName, const std::string& defaultClassKey,
                  std::ostream& out) {
  std::error_code ec;
  const fs::path folder = fs::absolute(fs::path(folderName), ec);
  std::vector<std::string> modules;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && sameNameIgnoringCase(name.substr(name.size() - 4), ".d32") &&
        it->is_regular_file()) {
      modules.push_back(name);
    }
  }
  if (ec) {
    out << folderName << ": cannot read the folder (" << ec.message() << ")\n";
    return 2;
  }
  std::sort(modules.begin(), modules.end());

  const AuxLibrary aux(folder);
  out << aux.describe() << "\n";
  if (modules.empty()) {
    out << "No modules (*.d32) found in " << folderName << "\n";
    return 0;
  }
  std::size_t failed = 0;
  for (const std::string& file : modules) {
    if (!reportModule(folder, file, defaultClassKey, out)) ++failed;
  }
  out << modules.size() << " module(s), " << failed << " not loaded\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace kx::testing
