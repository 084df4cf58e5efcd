#include <gtest/gtest.h>

#include <string>

#include "kx/storeaccess/wrappers.h"
#include "scratch_folder.h"

namespace {

using kx::storeaccess::testing::ScratchFolder;

TEST(Profile, WritesReadsAndErasesThroughThePlatform) {
  ScratchFolder dir;
  const std::string file = dir.path("loja.ini");
  ASSERT_NE(ProfWriteString("Caixa", "Numero", "001", file.c_str()), 0);
  ASSERT_NE(ProfWriteString("Impressora", "Porta", "COM2", file.c_str()), 0);
  char buffer[64];
  EXPECT_EQ(ProfGetString("CAIXA", "numero", "x", buffer, sizeof buffer, file.c_str()), 3u);
  EXPECT_STREQ(buffer, "001");
  EXPECT_EQ(ProfGetString("Caixa", "Falta", "padrao", buffer, sizeof buffer, file.c_str()), 6u);
  EXPECT_STREQ(buffer, "padrao");
  // A null section lists the sections as a double-NUL list; the count takes
  // in each name's NUL but not the final one, as Windows counts.
  const std::uint32_t listed =
      ProfGetString(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
  EXPECT_EQ(std::string(buffer, listed + 1), std::string("Caixa\0Impressora\0\0", 18));
  ASSERT_NE(ProfWriteString("Caixa", "Numero", nullptr, file.c_str()), 0);
  EXPECT_EQ(ProfGetString("Caixa", "Numero", "", buffer, sizeof buffer, file.c_str()), 0u);
  ASSERT_NE(ProfWriteString("Impressora", nullptr, nullptr, file.c_str()), 0);
  EXPECT_EQ(ProfGetString("Impressora", "Porta", "-", buffer, sizeof buffer, file.c_str()), 1u);
  EXPECT_STREQ(buffer, "-");
}

}  // namespace
