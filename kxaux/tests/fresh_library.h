// A private copy of kxaux32.dll, loaded beside the one the test links, so a
// test sees the library exactly as a process does right after loading it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kx/platform/library.h"
#include "kx/testing/temp_folder.h"

namespace kx::kxaux::test {

class FreshLibrary {
 public:
  // Copies the staged library into `folder`\lib and loads the copy.
  explicit FreshLibrary(const testing::TempFolder& folder) {
    const char* stage = std::getenv("KX_STAGE_DIR");
    if (stage == nullptr) {
      ADD_FAILURE() << "run through ctest, which names the stage folder";
      return;
    }
    folder.makeFolder("lib");
    std::filesystem::copy_file(std::filesystem::path(stage) / "kxaux32.dll",
                               folder.nativePath("lib/kxaux32.dll"));
    library_ = platform::loadLibrary(folder.windowsPath("lib\\kxaux32.dll").c_str());
    EXPECT_NE(library_, nullptr);
  }
  ~FreshLibrary() { platform::freeLibrary(library_); }
  FreshLibrary(const FreshLibrary&) = delete;
  FreshLibrary& operator=(const FreshLibrary&) = delete;

  // The copy's export `name`, as a pointer of type T.
  template <typename T>
  T proc(const char* name) const {
    void* address = library_ != nullptr ? platform::libraryProc(library_, name) : nullptr;
    if (address == nullptr) ADD_FAILURE() << "no export " << name;
    return reinterpret_cast<T>(address);
  }

 private:
  platform::LibraryHandle library_ = nullptr;
};

}  // namespace kx::kxaux::test
