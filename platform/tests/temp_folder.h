// Test helpers: a scratch folder per test and scoped environment variables.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "kx/platform/path.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace kx::platform::testing {

// A fresh folder under the system's temporary folder, removed afterwards:
// kx::testing::TempFolder with the names the platform itself gives it.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& native() const { return folder_.native(); }
  // The folder in the platform's Windows form, e.g. "\tmp\kxfs-abc123".
  // Unlike kx::testing::TempFolder::windows(), without a trailing backslash.
  std::string windows() const { return windowsForm(native()); }
  // A Windows path below the folder; `relative` uses backslashes.
  std::string path(const std::string& relative) const { return windows() + "\\" + relative; }
  std::string nativePath(const std::string& relative) const { return folder_.nativePath(relative); }

  void write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(nativePath(relative)).parent_path());
    std::ofstream(nativePath(relative), std::ios::binary) << content;
  }
  std::string read(const std::string& relative) const { return folder_.read(relative); }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(nativePath(relative)));
  }
  // True when the folder lists `name` spelled exactly so (exists() finds
  // any case of a name where the file system ignores case, as on Windows).
  bool listsExactly(const std::string& name) const {
    return std::ranges::binary_search(folder_.names(), name);
  }

 private:
  kx::testing::TempFolder folder_;  // made fresh, removed with its contents
};

using kx::testing::ScopedEnv;

}  // namespace kx::platform::testing
