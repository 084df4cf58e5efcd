// oploggen answers the whole log message set through DriverProc, and its
// dialog 1 shows and stores its settings.
#include "kx/testing/dialog_script.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

TEST_F(OplogGenTest, AnswersTheLogMessages) {
  start();
  ASSERT_NO_FATAL_FAILURE(expectTheCommonMessages());
  const ESTADOLOG s = state();
  EXPECT_EQ(s.Register, 1u);
  EXPECT_EQ(s.SecondNumber, 7u);
  EXPECT_EQ(s.Time.minute, 30);

  ESTADOLOG t;
  ASSERT_NO_FATAL_FAILURE(expectTransfer(t));
  EXPECT_EQ(t.LastTransferred.day, 17);

  ESTADOLOG purge{};
  purge.LastTransferred = REGDATA{2026, 12, 1};
  // A limit of the 16th leaves out the file of the 17th, so there is nothing to delete and the
  // answer is -11; moving the limit to the 17th takes it in, since the last day belongs to the
  // range.
  purge.Limit = REGDATA{2026, 12, 16};
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), -11);
  purge.Limit = REGDATA{2026, 12, 17};
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), 0);
  EXPECT_FALSE(logs_.exists(kTodaysLog));
  EXPECT_EQ(send(1, DrvLOG_Fecha), 0);
  EXPECT_EQ(writeSale(), -1);
}

TEST_F(OplogGenTest, NeverMirrors) {
  // Espelhar is given but has no effect in this module: the $aixa001 folder is not even created.
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_FALSE(logs_.exists("$aixa001"));
}

TEST_F(OplogGenTest, ConfigurationDialogShowsAndStoresTheSettings) {
  start("UsaContador=1\r\n");
  // Box 103 starts checked from UsaContador=1 and isn't clicked, so its line must be stored along
  // with the two new ones.
  expectDialogStores("Gravação de Log Formato Genérico", {{101, false}, {102, false}, {103, true}},
                     {101, 102}, {"SemAuditoria=1", "UsaCodigoInterno=1", "UsaContador=1"});
}

TEST_F(OplogGenTest, CancelarKeepsTheStoredSettings) {
  start("UsaContador=1\r\n");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(103);
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(send(1, DM_CONFIGURE), 0);
  EXPECT_EQ(checkout_.readFile("korvanix.ini"), "[LogTerminal]\r\nUsaContador=1\r\n");
  // Still counting.
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  // 89 characters are the 83 of the line and the 6 of its counter, which a stored click on 103
  // would have switched off.
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.at(0).text.size(), 89u);
}

}  // namespace
}  // namespace kx::oplog::testing
