// A checkout folder for one test: a fresh temporary folder holding copies of
// staged libraries and modules (as on a checkout PC, so kxaux32.dll takes
// this folder as its program, setup and state folder), chosen test modules,
// and `korvanix.ini` and `devstat.ini` written from the test's text. The
// folder and everything in it is removed when the fixture ends.
//
// The staged files come from the folder named by KX_STAGE_DIR (CTest sets
// it), the test modules from the build's test-module folder (or the folder
// named by KX_TESTMODS_DIR). Declare the fixture before
// the ModuleHost objects that load from it, so they unload first.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/testing/temp_folder.h"

namespace kx::testing {

struct CheckoutSetup {
  // Text of the setup files, written byte for byte (no line-end conversion).
  // Left empty: the file is whatever the copied staged files hold (maybe none).
  std::optional<std::string> korvanixIni{};
  std::optional<std::string> devstatIni{};
  // Staged files to copy, by name. kxaux32.dll is always copied when it is
  // staged; allStaged copies every staged file and folder.
  std::vector<std::string> stagedFiles{};
  bool allStaged = false;
  // Files from the test-module folder, e.g. "testmod.d32".
  std::vector<std::string> testModules{};
};

class CheckoutFixture {
 public:
  // Throws std::runtime_error when the folder cannot be made or a file
  // cannot be copied (the test then fails with that message).
  explicit CheckoutFixture(const CheckoutSetup& setup = {});
  ~CheckoutFixture() = default;
  CheckoutFixture(const CheckoutFixture&) = delete;
  CheckoutFixture& operator=(const CheckoutFixture&) = delete;

  // The folder's native path, ending in '/'.
  std::string folder() const { return temp_.native() + "/"; }
  // A file in the folder (or below it, for a relative name such as "logerros/x").
  std::string path(std::string_view name) const { return temp_.nativePath(name); }
  // The same in the Windows form the system under test is handed.
  std::string windowsFolder() const { return temp_.windows(); }
  std::string windowsPath(std::string_view name) const { return temp_.windowsPath(name); }

  bool exists(std::string_view name) const;
  // The whole file, byte for byte; empty when it is missing.
  std::string readFile(std::string_view name) const { return temp_.read(name); }
  // Creates or replaces a file (making its folder) with `text`, byte for byte.
  void writeFile(std::string_view name, std::string_view text) const;

  // The staged folder (throws when KX_STAGE_DIR is unset) and the test-module folder.
  static std::string stageFolder();
  static std::string testModulesFolder();

 private:
  TempFolder temp_;  // removes the folder at the end
};

}  // namespace kx::testing
