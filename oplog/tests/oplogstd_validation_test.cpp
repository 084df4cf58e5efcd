// The check of the day file at open, at flush and on request, and writes
// that fail half way.
#include "kx/testing/file_faults.h"
#include "kx/testing/log_reader.h"
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

using kx::testing::FileFaults;

const std::string kValidLine = "0200000100000010071712261030000123000042000000099";

TEST_F(OplogStdTest, OpenRefusesADayFileWithAnInvalidRecord) {
  logs_.makeFolder("caixa001");
  logs_.write("caixa001/26121700.log", kValidLine + "\r\n" + "garbage\r\n");
  start();
  EXPECT_EQ(open(), -1);
  EXPECT_EQ(send(1, DrvLOG_Flush), -1) << "a refused open leaves no object";
  const auto errors = kx::testing::readLog(checkout_.path("logerros/erro.017"));
  ASSERT_TRUE(errors.ok()) << errors.error;
  ASSERT_FALSE(errors.lines.empty());
  EXPECT_EQ(errors.lines.back(),
            "[10:30:15][OLSD] Erro na Validacao do registro. Data: 17/12/2026. "
            "Posicao Registro=51");
  // Another day's file is not looked at.
  OpenArgs args = defaults();
  args.workingDate = REGDATA{2026, 12, 16};
  EXPECT_EQ(open(1, args), 0);
}

TEST_F(OplogStdTest, ValidaReportsAnOpeningRecord) {
  start();
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(send(1, DrvLOG_Valida), 0) << "no day file yet";
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(send(1, DrvLOG_Valida), 0);
  auto opening = recordOfType(1);
  ASSERT_EQ(write(1, *opening), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(send(1, DrvLOG_Valida), 1);
  EXPECT_EQ(send(1, DrvLOG_Flush), 0);
}

TEST_F(OplogStdTest, FlushChecksWhatWasAddedAndValidaTheWholeFile) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  ASSERT_EQ(send(1, DrvLOG_Flush), 0);
  // A line added behind the module's back, then a good one of its own.
  {
    std::ofstream out(logFile("caixa001", "261217"), std::ios::binary | std::ios::app);
    out << "00short\r\n";
  }
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(send(1, DrvLOG_Flush), -1);
  EXPECT_EQ(send(1, DrvLOG_Flush), -1) << "the bad line stays unchecked";
  EXPECT_EQ(send(1, DrvLOG_Valida), -1);
}

TEST_F(OplogStdTest, FlushAfterMidnightChecksTheNewDayFileFromItsStart) {
  // The check of the 17th's file reached far into it; the 18th's file is
  // checked from its own beginning, whether it is shorter or longer.
  struct Case {
    const char* name;
    int salesOn17th;
    int salesOn18th;
    const char* addedOn18th;  // behind the module's back, after its lines
    std::int32_t flush;
  };
  const Case cases[] = {
      {"a bad line in a shorter file", 20, 1, "00short\r\n", -1},
      {"good lines in a longer file", 3, 6, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock_.setWall(kDecember17);
    start();
    ASSERT_EQ(open(), 0);
    // A shorter line first, so that the 17th's length is no whole number of
    // sale lines.
    auto shorter = recordOfType(29);
    ASSERT_EQ(write(1, *shorter), 0);
    for (int n = 1; n <= c.salesOn17th; ++n) ASSERT_EQ(writeSale(1, n), 0);
    ASSERT_EQ(send(1, DrvLOG_Flush), 0);

    clock_.setWall({2026, 12, 18, 0, 0, 10, 0, 5});
    for (int n = 1; n <= c.salesOn18th; ++n) ASSERT_EQ(writeSale(1, n), 0);
    {
      std::ofstream out(logFile("caixa001", "261218"), std::ios::binary | std::ios::app);
      out << c.addedOn18th;
    }
    EXPECT_EQ(send(1, DrvLOG_Flush), c.flush);
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogStdTest, AWriteThatFailsHalfWayLeavesNoPartOfItsLine) {
  for (const bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled ? "scrambled" : "plain");
    start(scrambled ? "Criptografar=1\r\n" : "");
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(writeSale(1, 1), 0);
    const std::string before = logs_.read(dayFileName("caixa001", "261217"));
    {
      FileFaults faults;
      faults.failWrites(1, 20);
      EXPECT_EQ(writeSale(1, 2), -1);
      EXPECT_EQ(faults.failedWrites(), 1);
    }
    EXPECT_EQ(logs_.read(dayFileName("caixa001", "261217")), before);
    // The log goes on: the next line starts where the failed one would have,
    // and the day's file still passes its check.
    auto next = saleRecord(3);
    ASSERT_EQ(write(1, *next), 0);
    EXPECT_EQ(next->Position, static_cast<std::int32_t>(before.size()));
    EXPECT_EQ(send(1, DrvLOG_Flush), 0);
    EXPECT_EQ(send(1, DrvLOG_Valida), 0);
    ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
    EXPECT_EQ(open(), 0);
    const auto day = linesOf(logFile("caixa001", "261217"));
    ASSERT_TRUE(day.ok()) << day.error;
    EXPECT_EQ(day.lines.size(), 2u);
    std::filesystem::remove_all(logs_.nativePath("caixa001"));
  }
}

TEST_F(OplogStdTest, ATornLastLineIsCutOffAtOpen) {
  // A process that died inside a write left part of a line at the end.
  for (const std::string& tail :
       {std::string("0200000200000010071712261030000"), std::string("\xff\x41\x24\xfa\xaa", 5)}) {
    logs_.makeFolder("caixa001");
    logs_.write("caixa001/26121700.log", kValidLine + "\r\n" + tail);
    start();
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(writeSale(), 0);
    const auto day = linesOf(logFile("caixa001", "261217"));
    ASSERT_TRUE(day.ok()) << day.error;
    ASSERT_EQ(day.lines.size(), 2u);
    EXPECT_EQ(day.lines[0].text, kValidLine);
    EXPECT_EQ(send(1, DrvLOG_Valida), 0);
  }
}

TEST_F(OplogStdTest, AnOpenThatFailsForAnotherReasonLeavesTheDayFileAlone) {
  start();
  ASSERT_EQ(open(), 0);
  ASSERT_EQ(writeSale(), 0);
  const std::string before = logs_.read(dayFileName("caixa001", "261217"));
  ASSERT_FALSE(before.empty());
  // Closing the log closes the day file; the next record opens it again.
  ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
  ASSERT_EQ(open(), 0);
  {
    FileFaults faults;
    faults.failOpens("26121700.log", 1, kx::platform::kErrSharingViolation);
    EXPECT_EQ(writeSale(), LOG_ERRO_ABERTURA);
  }
  EXPECT_EQ(logs_.read(dayFileName("caixa001", "261217")), before);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa001", "261217")).lines.size(), 2u);
}

TEST_F(OplogStdTest, AFolderThatCannotBeMadeFailsAtTheFirstRecord) {
  start();
  OpenArgs args = defaults();
  args.logFolder = logs_.windowsPath("missing\\deeper");
  ASSERT_EQ(open(1, args), 0);
  EXPECT_EQ(writeSale(), LOG_ERRO_ABERTURA);
}

}  // namespace
}  // namespace kx::oplog::testing
