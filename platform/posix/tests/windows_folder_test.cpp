// Where the POSIX backend puts the Windows folder.
#include <gtest/gtest.h>

#include "kx/platform/fs.h"
#include "kx/testing/scoped_env.h"

namespace {

TEST(WindowsFolder, IsTheFolderNamedByKxWindir) {
  kx::testing::ScopedEnv windir("KX_WINDIR", "/srv/caixa/windows");
  EXPECT_EQ(kx::platform::windowsFolder(), "\\srv\\caixa\\windows\\");
}

TEST(WindowsFolder, WithoutKxWindirIsWindowsOnDriveC) {
  kx::testing::ScopedEnv windir("KX_WINDIR", std::nullopt);
  EXPECT_EQ(kx::platform::windowsFolder(), "C:\\Windows\\");
}

}  // namespace
