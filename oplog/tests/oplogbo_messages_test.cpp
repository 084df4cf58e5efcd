// oplogbo answers the whole log message set through DriverProc, and its
// dialog 1 shows and stores its settings.
#include "kx/testing/dialog_script.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

TEST_F(OplogBoTest, AnswersTheLogMessages) {
  start();
  ASSERT_NO_FATAL_FAILURE(expectTheCommonMessages());
  const ESTADOLOG s = state();
  EXPECT_EQ(s.Register, 1u);
  EXPECT_EQ(s.Time.minute, 30);

  ESTADOLOG t;
  ASSERT_NO_FATAL_FAILURE(expectTransfer(t));

  ESTADOLOG purge{};
  purge.LastTransferred = REGDATA{2026, 12, 1};
  purge.Limit = REGDATA{2026, 12, 17};
  // The first purge over 1 to 17 December returns 0, and the same request again returns -11
  // because the range no longer holds a day file, so the order of these two calls matters.
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), 0);
  EXPECT_EQ(send(1, DrvLOG_Apaga, param(&purge)), -11);
  EXPECT_EQ(send(1, DrvLOG_Fecha), 0);
  // Once DrvLOG_Fecha has closed the log, a write is refused with -1.
  EXPECT_EQ(writeSale(), -1);
}

TEST_F(OplogBoTest, RegisterZeroWritesTheFalteiroFileAndItsMirror) {
  start("Espelhar=1\r\n");
  OpenArgs args = defaults();
  args.registerNumber = 0;
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  // The mirror's name is the main one with its first letter replaced by $, so falteiro becomes
  // $alteiro just as caixa001 becomes $aixa001.
  EXPECT_EQ(linesOf(logFile("falteiro", "261217", ".fal")).lines.size(), 1u);
  EXPECT_EQ(linesOf(logFile("$alteiro", "261217", ".fal")).lines.size(), 1u);
}

TEST_F(OplogBoTest, ConfigurationDialogShowsAndStoresTheSettings) {
  start();
  // The pairs give each box with the state it must show at first, the next list the boxes to
  // click, and the last the lines to be stored.
  expectDialogStores("Gravação de Log Formato Retaguarda de Loja", {{102, false}, {103, false}},
                     {102, 103}, {"UsaBarras=1", "Espelhar=1"});

  // The new settings hold at once: bar-code sale lines, and the mirror.
  ASSERT_EQ(open(), 0);
  auto sale = recordOfType(9);
  ASSERT_EQ(write(1, *sale), 0);
  // With UsaBarras on, a type 9 record is written as line type 16.
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.at(0).text.substr(0, 2), "16");
  EXPECT_EQ(linesOf(logFile("$aixa001", "261217")).lines.size(), 1u);
}

TEST_F(OplogBoTest, CancelarKeepsTheStoredSettings) {
  start("Espelhar=1\r\n");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(103);
    d.click(kx::platform::kIdCancel);
  });
  // A stored click on 103 would have turned Espelhar off; the ini text stays the same and the
  // mirror below still gets its line.
  EXPECT_EQ(send(1, DM_CONFIGURE), 0);
  EXPECT_EQ(checkout_.readFile("korvanix.ini"), "[LogTerminalKXLOJA]\r\nEspelhar=1\r\n");
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("$aixa001", "261217")).lines.size(), 1u);
}

}  // namespace
}  // namespace kx::oplog::testing
