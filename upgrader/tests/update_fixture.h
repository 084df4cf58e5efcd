// An installation folder, a server folder with packages, and the updater
// between them, for the update run's tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"
#include "kx/upgrader/atualiza.h"
#include "kxp_packager.h"

namespace kx::upgrader::test {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture();

  kx::testing::TempFolder install;  // the updater's folder
  kx::testing::TempFolder server;   // dirserv
  kx::testing::TempFolder tmp;      // the temporary folder
  kx::testing::ScopedEnv tmpEnv{"TMP", tmp.native()};
  kx::testing::ScopedEnv tzEnv{"TZ", std::string("UTC")};
  UpdaterSettings settings;
  std::vector<std::string> logLines;
  std::vector<std::string> errorBoxes;

  // The version file, with `extra` lines after the usual ones.
  std::string versionFile(const std::string& extra = {});
  // A package in the server's "atualiza" folder.
  std::string addPackage(const std::string& fileName, const std::string& idVersao,
                         const std::vector<kx::testing::ZipEntry>& entries,
                         const kx::testing::PackageOptions& options = {});
  std::unique_ptr<Atualiza> makeUpdater();
  // Reads the version file, finds and runs: the fatal error's text, or "".
  std::string runOnce(const std::string& extra = {});
  bool logged(const std::string& line) const;
  // The names in the backup zip, and one entry's bytes.
  std::vector<std::string> backupNames(const std::string& zipName) const;
  std::string backupEntry(const std::string& zipName, const std::string& entry) const;
};

}  // namespace kx::upgrader::test
