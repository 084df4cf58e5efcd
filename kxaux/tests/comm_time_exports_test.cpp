// The serial and time rows of the export table are what kxaux32 exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kx/platform/library.h"
#include "kx/testing/exported_proc.h"

namespace {

TEST(CommAndTimeExports, EveryRowOfTheirAreasIsExported) {
  const char* stage = std::getenv("KX_STAGE_DIR");
  if (stage == nullptr) GTEST_SKIP() << "KX_STAGE_DIR is not set";
  kx::platform::LibraryHandle library =
      kx::platform::loadLibrary((std::string(stage) + "/kxaux32.dll").c_str());
  ASSERT_NE(library, nullptr);
  std::ifstream table(KXAUX_EXPORTS_FILE);
  ASSERT_TRUE(table.good());
  std::string line;
  int rows = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string name, bytes, area;
    if (!(fields >> name >> bytes >> area) || name[0] == '#') continue;
    if (area != "comm" && area != "time") continue;
    ++rows;
    EXPECT_NE(kx::testing::exportedProc(library, name.c_str(), std::stoul(bytes)), nullptr) << name;
  }
  EXPECT_EQ(rows, 21);
  kx::platform::freeLibrary(library);
}

}  // namespace
