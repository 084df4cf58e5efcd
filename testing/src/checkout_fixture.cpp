/*
 * Builds a temporary program folder for a test from staged files, test modules and settings text.
 * The constructor copies the files first and writes the settings last, so the test's own settings
 * replace staged ones. A copy that fails throws, which keeps a test from running on a half-filled
 * folder.
 */
#include "kx/testing/checkout_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace kx::testing {
namespace {

std::string folderFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset, since an empty path would fail later with a less clear
  // message.
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(variable) + " is not set (run the test through CTest)");
  }
  return value;
}

void copyInto(const fs::path& from, const fs::path& folder) {
  std::error_code ec;
  const fs::path to = folder / from.filename();
  if (fs::is_directory(from, ec)) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  } else {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  }
  if (ec) throw std::runtime_error("cannot copy " + from.string() + ": " + ec.message());
}

}  // namespace

std::string CheckoutFixture::stageFolder() { return folderFromEnvironment("KX_STAGE_DIR"); }

// The environment variable wins over the folder fixed at build time, so the modules can be moved
// without a rebuild.
std::string CheckoutFixture::testModulesFolder() {
  const char* value = std::getenv("KX_TESTMODS_DIR");
  return value != nullptr && *value != '\0' ? value : KX_TESTMODS_BUILD_DIR;
}

CheckoutFixture::CheckoutFixture(const CheckoutSetup& setup) {
  const fs::path stage = stageFolder();
  const fs::path folder = temp_.native();
  if (setup.allStaged) {
    for (const fs::directory_entry& entry : fs::directory_iterator(stage)) {
      copyInto(entry.path(), folder);
    }
  } else {
    // This library is copied if the stage has it, whereas a missing file named in stagedFiles
    // throws.
    if (fs::exists(stage / "kxaux32.dll")) copyInto(stage / "kxaux32.dll", folder);
    for (const std::string& name : setup.stagedFiles) copyInto(stage / name, folder);
  }
  if (!setup.testModules.empty()) {
    const fs::path modules = testModulesFolder();
    for (const std::string& name : setup.testModules) copyInto(modules / name, folder);
  }
  // Without a value nothing is written, and a staged copy stays as it is.
  if (setup.korvanixIni) writeFile("korvanix.ini", *setup.korvanixIni);
  if (setup.devstatIni) writeFile("devstat.ini", *setup.devstatIni);
}

// Unlike TempFolder::exists, a name that cannot be looked at counts as missing.
bool CheckoutFixture::exists(std::string_view name) const {
  std::error_code ec;
  return fs::exists(fs::path(path(name)), ec);
}

void CheckoutFixture::writeFile(std::string_view name, std::string_view text) const {
  const fs::path parent = fs::path(name).parent_path();
  // The parent folder is made first so that a name such as sub/a.ini can be written.
  if (!parent.empty()) temp_.makeFolder(parent.string());
  temp_.write(name, text);
}

}  // namespace kx::testing
