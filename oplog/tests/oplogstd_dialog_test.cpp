// The configuration dialog through DM_CONFIGURE, answered by a test script.
#include "kx/testing/dialog_script.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

TEST_F(OplogStdTest, ConfigurationDialogShowsAndStoresTheSettings) {
  start("UsaCodigoInterno=1\r\nCriptografar=0\r\nEspelhar=0\r\n");
  expectDialogStores("Gravação de Log Padrão Korvanix", {{101, true}, {102, false}, {103, false}},
                     {102, 103}, {"UsaCodigoInterno=1", "Criptografar=1", "Espelhar=1"});

  // The new settings hold at once: scrambled lines, and the mirror.
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_TRUE(linesOf(logFile("caixa001", "261217")).lines.at(0).scrambled);
  EXPECT_EQ(linesOf(logFile("$aixa001", "261217")).lines.size(), 1u);
}

TEST_F(OplogStdTest, CancellingTheDialogKeepsTheStoredSettings) {
  start("Criptografar=1\r\n");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(102));
    d.click(101);
    d.click(102);
    // The dialog has no cancel button: the Escape key arrives as its id.
    d.dialog().command(kx::platform::kIdCancel);
  });
  EXPECT_EQ(send(1, DM_CONFIGURE), 0);
  EXPECT_EQ(checkout_.readFile("korvanix.ini"), "[LogTerminal01]\r\nCriptografar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_TRUE(linesOf(logFile("caixa001", "261217")).lines.at(0).scrambled);
}

}  // namespace
}  // namespace kx::oplog::testing
