// The wait window shown by the system: a table another connection holds
// exclusively makes the open wait, the window comes up naming the file, and
// its Cancel button gives the wait up.
#include <gtest/gtest.h>

#include <future>

#include "../table_fixture.h"
#include "kx/platform/dialog_probe.h"
#include "kx/testing/virtual_clock.h"

namespace kx::kxdb::test {
namespace {

TEST_F(TableTest, CancellingTheRealWaitWindowGivesUp) {
  createProducts();
  ASSERT_EQ(DBASE_Fecha(db_), DB_OK);
  CONEXAO holder = 0;
  ASSERT_EQ(DBASE_Conecta(&holder, folder_.windows().c_str()), DB_OK);
  ASSERT_EQ(DBASE_Abre(holder, "produtos", 0x02 | DB_EXCLUSIVO), DB_OK);

  kx::testing::VirtualClock clock;
  auto probe = std::async(std::launch::async, [] {
    std::optional<kx::platform::DialogView> shown = kx::platform::waitForDialog(20000);
    std::string text;
    if (shown) {
      if (const auto* control = shown->control(104)) text = control->text;
      if (!kx::platform::cancelDialog(shown->window, 10000)) text = "not cancelled: " + text;
    }
    return text;
  });
  EXPECT_EQ(DBASE_Abre(db_, "produtos", 0x02 | DB_COMPARTILHADO), DB_ARQUIVO_BLOQUEADO);
  const std::string text = probe.get();
  EXPECT_NE(text.find("produtos"), std::string::npos) << text;
  EXPECT_EQ(text.substr(0, 7), "[0000] ");
  DBASE_Desconecta(holder);
}

}  // namespace
}  // namespace kx::kxdb::test
