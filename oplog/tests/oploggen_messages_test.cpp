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
  EXPECT_EQ(send(1, DrvLOG_Abre, 0), -12);
  EXPECT_EQ(send(1, DrvLOG_Flush), -1) << "no log for the id";
  // A day file no check would pass: never checked here.
  logs_.makeFolder("caixa001");
  logs_.write("caixa001/26121700.log", "junk\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(send(1, DrvLOG_Flush), 0);
  EXPECT_EQ(send(1, DrvLOG_Valida), 0);
  EXPECT_EQ(send(1, 0x1FF), 0);
  const ESTADOLOG s = state();
  EXPECT_EQ(s.Register, 1u);
  EXPECT_EQ(s.SecondNumber, 7u);
  EXPECT_EQ(s.Time.minute, 30);

  ESTADOLOG t{};
  ASSERT_EQ(send(1, DrvLOG_Transfere, param(&t)), 0);
  EXPECT_EQ(second_.read("caixa001/26121700.log"), logs_.read("caixa001/26121700.log"));
  EXPECT_EQ(t.LastTransferred.day, 17);

  ESTADOLOG purge{};
  purge.LastTransferred = REGDATA{2026, 12, 1};
  purge.Limit = REGDATA{2026, 12, 16};
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), -11);
  purge.Limit = REGDATA{2026, 12, 17};
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), 0);
  EXPECT_FALSE(logs_.exists("caixa001/26121700.log"));
  EXPECT_EQ(send(1, DrvLOG_Fecha), 0);
  EXPECT_EQ(writeSale(), -1);
}

TEST_F(OplogGenTest, NeverMirrors) {
  start("Espelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_FALSE(logs_.exists("$aixa001"));
}

TEST_F(OplogGenTest, ConfigurationDialogShowsAndStoresTheSettings) {
  start("UsaContador=1\r\n");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_EQ(d.title(), "Gravação de Log Formato Genérico");
    EXPECT_FALSE(d.checked(101));
    EXPECT_FALSE(d.checked(102));
    EXPECT_TRUE(d.checked(103));
    d.click(101);
    d.click(102);
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(send(1, DM_CONFIGURE, 0x00120034), 1);
  const std::string ini = checkout_.readFile("korvanix.ini");
  EXPECT_NE(ini.find("SemAuditoria=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("UsaCodigoInterno=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("UsaContador=1"), std::string::npos) << ini;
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
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.at(0).text.size(), 89u);
}

}  // namespace
}  // namespace kx::oplog::testing
