// The driver's dialogs as a technician drives them, through the
// configuration entry of DriverProc, against the simulated printer.
#include <string>

#include "fs600_fixture.h"
#include "kx/platform/dialog.h"
#include "kx/testing/config_dialog_test.h"
#include "kx/testing/dialog_script.h"

namespace fs600drv {
namespace {

using kx::platform::kIdOk;
using kx::testing::ScriptedDialog;

class DialogsTest : public kx::testing::ConfigDialogTest<Fs600Test> {};

TEST_F(DialogsTest, OkStoresTheCheckBoxesAndHidesWhatThisPrinterLacks) {
  ASSERT_EQ(configure([](ScriptedDialog& d) {
              EXPECT_TRUE(d.checked(110));
              EXPECT_FALSE(d.visible(105));
              EXPECT_FALSE(d.visible(104));
              EXPECT_FALSE(d.visible(208));
              d.click(112);
              d.click(107);
              d.click(114);
              d.click(kIdOk);
            }),
            1);
  EXPECT_NE(ini().find("Invertida=1"), std::string::npos);
  EXPECT_NE(ini().find("VendeEAN=1"), std::string::npos);
  EXPECT_NE(ini().find("GerarTrace=1"), std::string::npos);
  EXPECT_NE(ini().find("Cheque=1"), std::string::npos);
}

// The search runs while the host holds the port open: the printer is
// looked for on the held port, which stays open with the host's count and
// its document.
TEST_F(DialogsTest, SearchWithThePortOpenFindsThePrinterAndKeepsThePortOpen) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("DURANTE A PROCURA"), IMP_FIMLINHA), 0);
  const unsigned opens = com1.openCount();
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Impressora Encontrada em COM1: !", "Impressora Ok"));
  EXPECT_EQ(com1.openCount(), opens);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(printedWith("DURANTE A PROCURA"), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);  // the second opening still holds it
}

// The configuration entry, by either message and whether the technician
// keeps or cancels, leaves the host's port and its open report alone: the
// lines buffered before it print when the report ends.
TEST_F(DialogsTest, ConfiguringKeepsTheOpenReportAndItsLines) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("ANTES DA CONFIGURACAO"), IMP_FIMLINHA), 0);
  const unsigned opens = com1.openCount();
  script.on(1, [](ScriptedDialog& d) { d.click(kx::platform::kIdCancel); });
  EXPECT_EQ(host->configure(), 0);
  script.on(1, [](ScriptedDialog& d) { d.click(kIdOk); });
  EXPECT_EQ(send(DrvFISCAL_Configura), 1);
  EXPECT_EQ(com1.openCount(), opens);
  EXPECT_EQ(simulator.openDocument(), 4);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("DEPOIS DA CONFIGURACAO"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(printedWith("ANTES DA CONFIGURACAO"), 1u);
  EXPECT_EQ(printedWith("DEPOIS DA CONFIGURACAO"), 1u);
  EXPECT_EQ(simulator.openDocument(), 0);
}

TEST_F(DialogsTest, SearchFindsAPrinterOnAnotherPort) {
  kx::testing::FakeSerialPort com3{3};
  sim::Fs600Simulator other(com3);
  com1.setOpenError(2);
  configure([](ScriptedDialog& d) {
    d.click(109);
    d.click(kIdOk);
  });
  EXPECT_TRUE(boxShown("Impressora Encontrada em COM3: !", "Impressora Ok"));
  EXPECT_NE(ini().find("PortaDeComunicacao=COM3:9600,N,8,1"), std::string::npos);
}

TEST_F(DialogsTest, InformationListsThePrinter) {
  std::vector<std::string> lines;
  script.on(5, [&lines](ScriptedDialog& d) {
    lines = d.items(106);
    d.click(2);
  });
  configure([](ScriptedDialog& d) {
    d.click(106);
    d.click(kIdOk);
  });
  std::string all;
  for (const auto& l : lines) all += l + "|";
  EXPECT_NE(all.find("DA345001"), std::string::npos) << all;
  EXPECT_NE(all.find("010200-03"), std::string::npos) << all;
  EXPECT_NE(all.find("S13:"), std::string::npos) << all;
  EXPECT_NE(all.find("18.00%"), std::string::npos) << all;
}

TEST_F(DialogsTest, MemoryReadingByDates) {
  script.on(8, [](ScriptedDialog& d) {
    d.type(102, "20260101");
    d.type(104, "20260131");
    d.click(kIdOk);
  });
  configure([](ScriptedDialog& d) {
    d.click(102);
    d.click(kIdOk);
  });
  ASSERT_EQ(requestsOf('F', 233).size(), 1u);
  EXPECT_EQ(requestsOf('F', 233).front(), "3010126310126");
}

}  // namespace
}  // namespace fs600drv
