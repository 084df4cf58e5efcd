// A test's own setup and state folders: PATH_SETUP and PATH_STATE point into
// a fresh temporary folder while the test runs and are put back afterwards,
// so tests leave the library's process-wide paths as they found them.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kx/kxaux.h"
#include "kx/testing/temp_folder.h"

namespace kx::kxaux::test {

class SetupFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int n = PATH_PROGRAM; n <= PATH_STATE; ++n) KXAUX_GetPath(n, saved_[n - 1].data());
    folder.makeFolder("state");
    KXAUX_SetPath(PATH_SETUP, folder.windows().c_str());
    KXAUX_SetPath(PATH_STATE, folder.windowsPath("state").c_str());
  }
  void TearDown() override {
    for (int n = PATH_PROGRAM; n <= PATH_STATE; ++n) KXAUX_SetPath(n, saved_[n - 1].data());
  }

  std::string setupFileName() const {
    char name[512];
    KXAUX_GetSetupFileName(name, sizeof name);
    return name;
  }
  std::string readString(const char* section, const char* key, const char* dflt = "<default>") {
    char value[256];
    KXAUX_GetProfileString(section, key, dflt, value, sizeof value);
    return value;
  }

  testing::TempFolder folder;

 private:
  std::array<std::array<char, 256>, 3> saved_{};
};

}  // namespace kx::kxaux::test
