// The common messages and the shape of the fiscal message set, as the
// front-end and the installer see them.
#include <gtest/gtest.h>

#include "fixture.h"

namespace fiscal_driver_test {
namespace {

using CommonMessages = DriverTest;

TEST_F(CommonMessages, AnswerAsTheContractSays) {
  EXPECT_EQ(send(DM_OPEN, param("ImpressoraDeCupom")), 1);
  EXPECT_EQ(send(DM_CLOSE), 1);
  EXPECT_EQ(send(DM_REMOVE), 1);
  EXPECT_EQ(send(DM_FREE), 0);
  EXPECT_EQ(send(DM_LOAD, 0, 0), 1) << "a second load keeps the module";
}

TEST_F(CommonMessages, NumbersOutsideTheSetAnswerZero) {
  for (std::uint32_t m = 8; m <= 0x100; ++m) EXPECT_EQ(send(m), 0) << m;
  const std::uint32_t unused[] = {0x10a, 0x112, 0x113, 0x119, 0x120, 0x122,
                                  0x126, 0x127, 0x12c, 0x13a, 0x165, 0x1ff};
  for (std::uint32_t m : unused) EXPECT_EQ(send(m), 0) << m;
  for (std::uint32_t m = 0x142; m <= 0x163; ++m) EXPECT_EQ(send(m), 0) << m;
  for (std::uint32_t m : {DrvFISCAL_Reservado117, DrvFISCAL_Reservado11F, DrvFISCAL_Reservado128,
                          DrvFISCAL_Reservado129, DrvFISCAL_Reservado12A}) {
    EXPECT_EQ(send(m), 0) << m;
  }
}

TEST_F(CommonMessages, LoadReadsTheSettingsSection) {
  checkout->writeFile("korvanix.ini",
                      "[FiscalTeste]\r\nPortaDeComunicacao=COM4:19200,E,7,2\r\nGaveta=1\r\n");
  reload();
  EXPECT_EQ(text(ft::kPortSettings), "COM4:19200,E,7,2");
  FISCAL_INFODRIVER info{};
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  EXPECT_NE(info.Capacidades & CAP_GAVETA, 0u);
}

TEST_F(CommonMessages, MissingKeysTakeTheBuiltInDefaults) {
  checkout->writeFile("korvanix.ini", "");
  reload();
  EXPECT_EQ(text(ft::kPortSettings), ft::kDefaultPort);
}

TEST_F(CommonMessages, InstallWritesEverySettingOfTheSection) {
  checkout->writeFile("korvanix.ini", "[Outra]\r\nChave=1\r\n");
  reload();
  EXPECT_EQ(send(DM_INSTALL), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  EXPECT_NE(ini.find("[FiscalTeste]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("PortaDeComunicacao=COM1:9600,N,8,1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("GerarTrace=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Gaveta=0"), std::string::npos) << ini;
  EXPECT_NE(ini.find("TipoVinculado=1"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Outra]"), std::string::npos) << "other sections stay";
}

TEST_F(CommonMessages, RemoveErasesNothing) {
  ASSERT_EQ(send(DM_INSTALL), 1);
  const std::string before = checkout->readFile("korvanix.ini");
  EXPECT_EQ(send(DM_REMOVE), 1);
  EXPECT_EQ(checkout->readFile("korvanix.ini"), before);
}

}  // namespace
}  // namespace fiscal_driver_test
