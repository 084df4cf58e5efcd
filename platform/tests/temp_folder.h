// Test helpers: a scratch folder per test and scoped environment variables.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "kx/platform/path.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace kx::platform::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() : native_(folder_.native()) {}
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& native() const { return native_; }
  // The folder in the platform's Windows form, e.g. "\tmp\kxfs-abc123".
  std::string windows() const { return windowsForm(native_); }
  // A Windows path below the folder; `relative` uses backslashes.
  std::string path(const std::string& relative) const { return windows() + "\\" + relative; }
  std::string nativePath(const std::string& relative) const { return native_ + "/" + relative; }

  void write(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(std::filesystem::path(nativePath(relative)).parent_path());
    std::ofstream(nativePath(relative), std::ios::binary) << content;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(nativePath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(nativePath(relative)));
  }
  // True when the folder lists `name` spelled exactly so (exists() finds
  // any case of a name where the file system ignores case, as on Windows).
  bool listsExactly(const std::string& name) const {
    for (const auto& entry : std::filesystem::directory_iterator(native_)) {
      if (entry.path().filename().string() == name) return true;
    }
    return false;
  }

 private:
  kx::testing::TempFolder folder_;  // made fresh, removed with its contents
  std::string native_;
};

using kx::testing::ScopedEnv;

}  // namespace kx::platform::testing
