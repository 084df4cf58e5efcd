// A scratch folder per test, named in the platform's Windows form.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "kx/platform/path.h"
#include "kx/testing/temp_folder.h"

namespace kx::storeaccess::testing {

class ScratchFolder {
 public:
  ScratchFolder() : native_(folder_.native()) {}
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& native() const { return native_; }
  std::string windows() const { return kx::platform::windowsForm(native_); }
  std::string path(const std::string& name) const { return windows() + "\\" + name; }
  std::string nativePath(const std::string& name) const { return native_ + "/" + name; }

  void write(const std::string& name, const std::string& content) const {
    std::ofstream(nativePath(name), std::ios::binary) << content;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(nativePath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(nativePath(name)); }

 private:
  kx::testing::TempFolder folder_;  // made fresh, removed with its contents
  std::string native_;
};

}  // namespace kx::storeaccess::testing
