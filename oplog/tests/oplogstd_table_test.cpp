// The log objects by driver id, the common messages, and blocks that are
// missing or too large for the object.
#include "log_module_fixture.h"

namespace kx::oplog::testing {
namespace {

TEST_F(OplogStdTest, TheSameIdReusesItsObjectAndAnEleventhIdIsRefused) {
  start();
  for (std::uint32_t id = 1; id <= 10; ++id) ASSERT_EQ(open(id), 0) << id;
  EXPECT_EQ(open(5), 0);
  EXPECT_EQ(open(11), -1);
  EXPECT_EQ(send(11, DrvLOG_Flush), -1);
  EXPECT_EQ(send(5, DrvLOG_Fecha), 0);
  EXPECT_EQ(open(11), 0);
}

TEST_F(OplogStdTest, ReopeningAnIdNeverGivesItASecondObject) {
  start();
  for (std::uint32_t id = 1; id <= 10; ++id) ASSERT_EQ(open(id), 0) << id;
  // Entry 1 falls free ahead of id 10's own entry.
  ASSERT_EQ(send(1, DrvLOG_Fecha), 0);
  ASSERT_EQ(open(10), 0);
  // The free entry is still there for a new id...
  EXPECT_EQ(open(11), 0);
  // ...and closing id 10 leaves it without an object.
  EXPECT_EQ(send(10, DrvLOG_Fecha), 0);
  EXPECT_EQ(send(10, DrvLOG_Flush), -1);
  EXPECT_EQ(writeSale(10), -1);
}

TEST_F(OplogStdTest, MessagesForAnIdWithoutALog) {
  start();
  auto r = saleRecord(1);
  ESTADOLOG s{};
  EXPECT_EQ(write(4, *r), -1);
  EXPECT_EQ(send(4, DrvLOG_Transfere, param(&s)), -1);
  EXPECT_EQ(send(4, DrvLOG_Fecha), -1);
  EXPECT_EQ(send(4, DM_FREE), -1);
  EXPECT_EQ(send(4, 0x200), -1);
  ASSERT_EQ(open(4), 0);
  EXPECT_EQ(send(4, DM_FREE), 0);
  EXPECT_EQ(send(4, 0x200), 0);
  EXPECT_EQ(writeSale(4), 0);
}

TEST_F(OplogStdTest, CommonMessages) {
  start("UsaCodigoInterno=1\r\nCriptografar=1\r\nEspelhar=0\r\n");
  EXPECT_EQ(send(1, DM_OPEN, param("Log")), 1);
  EXPECT_EQ(send(1, DM_CLOSE), 1);
  EXPECT_EQ(send(1, DM_REMOVE), 1);
  // Writing the settings keeps what was read.
  checkout_.writeFile("korvanix.ini", "");
  EXPECT_EQ(send(1, DM_INSTALL), 1);
  const std::string ini = checkout_.readFile("korvanix.ini");
  EXPECT_NE(ini.find("[LogTerminal01]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("UsaCodigoInterno=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Criptografar=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Espelhar=0"), std::string::npos) << ini;
}

TEST_F(OplogStdTest, AMissingBlockIsAParameterErrorForEveryMessageThatNeedsOne) {
  start();
  EXPECT_EQ(send(1, DrvLOG_Abre, 0), -12);
  ASSERT_EQ(open(), 0);
  for (const std::uint32_t message :
       {DrvLOG_Grava, DrvLOG_Transfere, DrvLOG_Apaga, DrvLOG_Estado, DrvLOG_AlteraData}) {
    EXPECT_EQ(send(1, message, 0), -12) << std::hex << message;
  }
  EXPECT_EQ(send(1, DrvLOG_Abre, 0), -12);
  EXPECT_EQ(writeSale(), 0);
}

TEST_F(OplogStdTest, FolderTextsTooLongForTheObjectAreRefused) {
  start();
  OpenArgs args = defaults();
  args.logFolder = logs_.windows() + std::string(256 - logs_.windows().size(), 'a');
  EXPECT_EQ(open(1, args), -12);
  EXPECT_EQ(send(1, DrvLOG_Flush), -1) << "a refused open leaves no object";

  args = defaults();
  args.transferFolder = std::string(300, 'b');
  EXPECT_EQ(open(1, args), -12);

  // A folder that fits the object, but not once the register folder and a
  // day file's name follow it.
  args = defaults();
  args.logFolder = logs_.windows() + std::string(250 - logs_.windows().size(), 'c');
  EXPECT_EQ(open(1, args), -12);
  args = defaults();
  args.logFolder = logs_.windows() + std::string(234 - logs_.windows().size(), 'd');
  EXPECT_EQ(open(1, args), 0);
  args.registerNumber = 4294967295u;
  EXPECT_EQ(open(1, args), -12);

  // The same long register number with a short folder is a folder of its own.
  args = defaults();
  args.registerNumber = 4294967295u;
  ASSERT_EQ(open(1, args), 0);
  ASSERT_EQ(writeSale(), 0);
  EXPECT_EQ(linesOf(logFile("caixa4294967295", "261217")).lines.size(), 1u);
}

}  // namespace
}  // namespace kx::oplog::testing
