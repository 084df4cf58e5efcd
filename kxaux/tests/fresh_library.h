// A private copy of kxaux32.dll, loaded beside the one the test links, so a
// test sees the library exactly as a process does right after loading it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kx/kxaux/api.h"
#include "kx/platform/fs.h"
#include "kx/platform/library.h"
#include "kx/platform/path.h"
#include "kx/testing/exported_proc.h"
#include "kx/testing/temp_folder.h"

namespace kx::kxaux::test {

class FreshLibrary {
 public:
  // Copies the staged library into `folder`\lib and loads the copy.
  explicit FreshLibrary(const testing::TempFolder& folder) {
    folder.makeFolder("lib");
    std::filesystem::copy_file(std::filesystem::path(stageFolder()) / "kxaux32.dll",
                               folder.nativePath("lib/kxaux32.dll"));
    library_ = platform::loadLibrary(folder.windowsPath("lib\\kxaux32.dll").c_str());
    EXPECT_NE(library_, nullptr);
  }
  ~FreshLibrary() { platform::freeLibrary(library_); }
  FreshLibrary(const FreshLibrary&) = delete;
  FreshLibrary& operator=(const FreshLibrary&) = delete;

  // The staged library's folder: named by ctest, else the folder of the
  // copy this test program is linked with (the same staged file).
  static std::string stageFolder() {
    if (const char* stage = std::getenv("KX_STAGE_DIR")) return stage;
    std::string native;
    platform::nativePath(
        platform::moduleFileName(reinterpret_cast<const void*>(&KXAUX_GetVersion)).c_str(),
        &native);
    return native;
  }

  // The copy's export `name`, as a pointer of type T.
  template <typename T>
  T proc(const char* name) const {
    T address = testing::exportedProc<T>(library_, name);
    if (address == nullptr) ADD_FAILURE() << "no export " << name;
    return address;
  }

 private:
  platform::LibraryHandle library_ = nullptr;
};

// Whether a folder named the Windows way (ending in a backslash) is the native
// folder, compared through the kxaux32.dll in both: folders are not
// comparable everywhere (the mingw runtime cannot compare two names of one
// folder).
inline bool sameFolder(const std::string& windowsFolder, const std::string& nativeFolder) {
  std::string native;
  if (!platform::nativePath((windowsFolder + "kxaux32.dll").c_str(), &native)) return false;
  std::error_code error;
  return std::filesystem::equivalent(native, std::filesystem::path(nativeFolder) / "kxaux32.dll",
                                     error);
}

}  // namespace kx::kxaux::test
