// LibLoad as a driver uses it for a maker's library.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "kx/platform/library.h"

namespace fiscal_driver_test {
namespace {

class LibLoad : public DriverTest {
 protected:
  static std::string copy(const char* which) {
    return kx::testing::CheckoutFixture::testModulesFolder() + "/libteste_" + which +
           "/kxlibteste.dll";
  }
  void installProgramCopy() {
    std::filesystem::copy_file(copy("programa"), checkout->path("kxlibteste.dll"));
  }
  std::int32_t callTheLibrary(const char* name = "kxlibteste.dll",
                              const char* function = "KxLibTesteQual") {
    return send(ft::kLibLoad, param(name), param(function));
  }
};

// A library of the same name elsewhere on the search path (here: one the
// process found there already) must not run in place of the program's.
TEST_F(LibLoad, ABareNameIsTakenFromTheProgramFolderFirst) {
  installProgramCopy();
  kx::platform::LibraryHandle planted = kx::platform::loadLibrary(copy("plantada").c_str());
  ASSERT_NE(planted, nullptr);
  EXPECT_EQ(callTheLibrary(), 1);
  kx::platform::freeLibrary(planted);
}

TEST_F(LibLoad, ALibraryOnlyOnTheSearchPathStillLoads) {
  kx::platform::LibraryHandle planted = kx::platform::loadLibrary(copy("plantada").c_str());
  ASSERT_NE(planted, nullptr);
  EXPECT_EQ(callTheLibrary(), 2);
  kx::platform::freeLibrary(planted);
}

TEST_F(LibLoad, AMissingLibraryOrFunctionIsNull) {
  EXPECT_EQ(callTheLibrary("naoexiste.dll"), -1);
  installProgramCopy();
  EXPECT_EQ(callTheLibrary("kxlibteste.dll", "NaoExiste"), -2);
  EXPECT_EQ(callTheLibrary((checkout->folder() + "kxlibteste.dll").c_str()), 1)
      << "a path is taken as it is";
}

}  // namespace
}  // namespace fiscal_driver_test
