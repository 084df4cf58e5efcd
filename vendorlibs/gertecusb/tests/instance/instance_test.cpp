// The library marks itself loaded on the machine with the named mutex
// "Tec65DllUSB", held from attach to detach, and a load that cannot make it
// is refused with a box that says so. Its own program, so that no earlier
// test keeps the library loaded (a worker it abandoned pins it).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "../tec65_fixture.h"
#include "kx/platform/errors.h"
#include "kx/platform/library.h"
#include "kx/platform/named_mutex.h"
#include "kx/platform/os.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/posix_only.h"
#include "kx/testing/scoped_env.h"
#include "kx/testing/temp_folder.h"

namespace kx::gertecusb::test {
namespace {

TEST(Tec65Instance, TheLibraryHoldsItsNamedMutexWhileLoaded) {
  // Other programs of a test run load the library too: on POSIX this test
  // keeps its named objects in a folder of its own.
  kx::testing::TempFolder runtime;
  const kx::testing::ScopedEnv folder("XDG_RUNTIME_DIR", runtime.native());
  {
    std::optional<Tec65Library> tec;
    tec.emplace();
    const kx::platform::NamedMutex seen("Tec65DllUSB", true);
    ASSERT_TRUE(seen.valid());
    EXPECT_FALSE(seen.owned());
    tec.reset();
  }
  // Windows has no such folder: another program may hold the name now.
  if (kx::platform::kIsWindows) return;
  const kx::platform::NamedMutex after("Tec65DllUSB", true);
  ASSERT_TRUE(after.valid());
  EXPECT_TRUE(after.owned());
}

// On POSIX the mutex is a file in the user's runtime folder; a folder of
// that name is a name the mutex cannot take.
TEST(Tec65Instance, AMutexThatCannotBeMadeRefusesTheLoad) {
  KX_SKIP_ON_WINDOWS("the mutex's name is made unusable through the POSIX runtime folder");
  kx::testing::TempFolder runtime;
  const kx::testing::ScopedEnv folder("XDG_RUNTIME_DIR", runtime.native());
  runtime.makeFolder("mutex-Tec65DllUSB");
  ASSERT_FALSE(kx::platform::NamedMutex("Tec65DllUSB", true).valid());

  kx::testing::DialogScript script;
  const kx::platform::LibraryHandle library =
      kx::platform::loadLibrary((stageFolder() + "/gertecusb.dll").c_str());
  EXPECT_EQ(library, nullptr);
  EXPECT_EQ(kx::platform::lastError(), kx::platform::kErrDllInitFailed);
  if (library != nullptr) kx::platform::freeLibrary(library);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].text, "Já há uma instância da DLL rodando!!!");
  EXPECT_EQ(script.messageBoxes()[0].caption,
            "Erro no objeto Mutex da DllEntryPoint da GERTECUSB.DLL");
  EXPECT_EQ(script.messageBoxes()[0].flags, kx::platform::kMbOk | kx::platform::kMbIconError);

  // With the name free again the library loads.
  std::filesystem::remove(runtime.nativePath("mutex-Tec65DllUSB"));
  Tec65Library tec;
  EXPECT_NE(tec.OpenTec65, nullptr);
}

}  // namespace
}  // namespace kx::gertecusb::test
