// A fresh, empty folder for one test, removed with everything in it when the
// test ends. Gives both the native name and the Windows name that the system
// under test is handed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kx::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // "/tmp/kx-test-<run>-<n>" and "\tmp\kx-test-<run>-<n>\".
  const std::string& native() const { return native_; }
  std::string windows() const;
  // A file in the folder, named either way.
  std::string nativePath(std::string_view name) const;
  std::string windowsPath(std::string_view name) const;

  bool exists(std::string_view name) const;
  std::string read(std::string_view name) const;  // the file's bytes; empty when absent
  void write(std::string_view name, std::string_view bytes) const;
  void makeFolder(std::string_view name) const;
  // The names in the folder, or in a folder below it, sorted.
  std::vector<std::string> names(std::string_view subfolder = {}) const;

 private:
  std::string native_;
};

}  // namespace kx::testing
