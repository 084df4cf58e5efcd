// What the driver does when the host's input does not fit the printer, and
// when the line or the printer fail half way through a document.
#include <cstring>

#include "fs600_fixture.h"

namespace fs600drv {
namespace {

class FaultsTest : public Fs600Test {
 protected:
  void SetUp() override {
    Fs600Test::SetUp();
    ASSERT_EQ(abre(), 0);
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  }
  void couponWithOneItem() {
    ASSERT_EQ(openCoupon(), 0);
    ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.50, '0')), 0) << errorText();
  }
  void lose(char letter, int number) {
    simulator.inject({sim::FaultKind::kAnswerLost, sim::Fs600Command(letter, number), 1, 1});
  }
};

// Host texts go through the print table: a 0xFF in them would end the
// printer's field early.
TEST_F(FaultsTest, HostTextsNeverCarryTheFieldMark) {
  const std::string id = "123\xFF", name = "Ana\xFF", address = "Rua\xFF";
  FISCAL_CUPOM coupon{nullptr, nullptr, id.c_str(), name.c_str(), address.c_str()};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.50, '0')), 0);
  HostSale sale(2.5, 0, {{0, 0, "", 2.5}}, {"FIM\xFF"});
  std::strcpy(sale.payment(0).Complemento, "X\xFFY");
  ASSERT_EQ(close(sale), 0) << errorText();
  auto marks = [](const std::string& s) { return std::count(s.begin(), s.end(), '\xFF'); };
  EXPECT_EQ(marks(requestsOf('F', 200).front()), 3);
  EXPECT_EQ(marks(requestsOf('F', 209).front()), 1);
  EXPECT_EQ(marks(requestsOf('F', 210).front()), 1);
}

// Values that do not fit their fields are refused before any I/O.
TEST_F(FaultsTest, FieldsThatDoNotFitAreRefused) {
  couponWithOneItem();
  struct Case {
    const char* why;
    HostItem item;
  };
  HostItem longCode("X", "123456789012345", 1, 1, '0');
  HostItem longUnit("X", "1", 1, 1, '0');
  longUnit.unit = "LITRO";
  longUnit.bind();
  const Case cases[] = {
      {"quantity", HostItem("X", "1", 10000, 1, '0')},
      {"price", HostItem("X", "1", 1, 1000000, '0')},
      {"negative", HostItem("X", "1", -1, 1, '0')},
      {"code", longCode},
      {"unit", longUnit},
  };
  const std::size_t before = simulator.requests().size();
  for (const Case& c : cases) EXPECT_EQ(sell(c.item), DRVRET_PARAMETRO) << c.why;
  const double huge = 1e10;
  EXPECT_EQ(send(DrvFISCAL_Suprimento, param(&huge)), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(FaultsTest, MemoryReadingNeedsEightDigits) {
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("0001"), 0), DRVRET_PARAMETRO);
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("2026010A")), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.requests().size(), before);
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("00000010"), 0), 0) << errorText();
  EXPECT_EQ(requestsOf('F', 233).back(), "300109999");
}

// Either end starting with "0000" makes the reading go by reduction
// numbers, a start given as a date or not.
TEST_F(FaultsTest, MemoryReadingWithAnEndOfZerosGoesByReductions) {
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), param("00000000")), 0) << errorText();
  EXPECT_EQ(requestsOf('F', 233).back(), "312010000");
}

// The end of a receipt sends the lines the host ended and nothing more: a
// text never ended is not printed.
TEST_F(FaultsTest, TheEndOfAReceiptAddsNoLine) {
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("LINHA UM"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("SEM FIM"), 0), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(printedWith("LINHA UM"), 1u);
  EXPECT_EQ(printedWith("SEM FIM"), 0u);
  EXPECT_EQ(simulator.openDocument(), 0);
}

TEST_F(FaultsTest, MemoryReadingByDatesDefaultsToToday) {
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, 0, 0), 0) << errorText();
  char today[16];
  const auto t = clock.wall();
  std::snprintf(today, sizeof today, "%02u%02u%02u", t.day, t.month, t.year % 100);
  EXPECT_EQ(requestsOf('F', 233).back(), std::string("3010100") + today);
}

TEST_F(FaultsTest, ReadingXSePprontoAnswersTheReadingsFailure) {
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 235), 1, 1, 145});
  EXPECT_NE(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
}

// The lines of a receipt whose sending failed are kept, the host hears of
// it, and its retry prints them once and ends the document.
TEST_F(FaultsTest, FailedPrintBufferIsKeptForTheRetry) {
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("LINHA UM"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("LINHA DOIS"), IMP_FIMLINHA), 0);
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 231), 1, 1, 72});
  EXPECT_EQ(send(DrvFISCAL_FechaNaoFiscal), DRVRET_ERRO);
  EXPECT_EQ(simulator.openDocument(), 4);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(printedWith("LINHA UM"), 1u);
  EXPECT_EQ(printedWith("LINHA DOIS"), 1u);
  EXPECT_EQ(simulator.openDocument(), 0);
}

TEST_F(FaultsTest, LostAnswersAreSettledFromTheRegisters) {
  lose('F', 200);
  ASSERT_EQ(openCoupon(), 0) << errorText();
  lose('F', 201);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.50, '0')), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 1u);
  lose('F', 210);
  HostSale sale(2.5, 0, {{0, 0, "", 2.5}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  lose('F', 236);
  const double supply = 10;
  ASSERT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("SUPRIMENTO"), 1u);
  lose('F', 234);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
}

// A close that stopped after the discount goes on from there.
TEST_F(FaultsTest, RetriedCloseResumes) {
  couponWithOneItem();
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 209), 1, 1, 72});
  HostSale sale(2.5, 0, {{0, 0, "", 2.5}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.timesRun('F', 206), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

TEST_F(FaultsTest, NonFiscalOpeningRefusedWith140IsRepeated) {
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 230), 1, 2, 140});
  const std::uint32_t start = clock.now();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  EXPECT_EQ(simulator.timesRun('F', 230), 3u);
  EXPECT_GE(clock.now() - start, 2000u);
}

TEST_F(FaultsTest, ErrorTextNamesThePrinterError) {
  simulator.inject({sim::FaultKind::kError, sim::Fs600Command('F', 230), 1, 1, 1015});
  ASSERT_NE(send(DrvFISCAL_AbreNaoFiscal, 1), 0);
  EXPECT_EQ(errorText(), "Erro Daruma 15: Superaquecimento da cabeça de impressão");
}

TEST_F(FaultsTest, DayClosedByThePrinterClearsTheFlag) {
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0);
  // Another day opened and closed behind the driver's back: the state file
  // says open, the printer says closed.
  checkout->writeFile("devstat.ini", "[Daruma FS-600]\r\nTerminalAberto=1\r\n");
  reload();
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
}

// Each opening takes the day state as the file holds it now, not as it was
// when the module loaded.
TEST_F(FaultsTest, OpeningReadsTheDayStateAgain) {
  ASSERT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  checkout->writeFile("devstat.ini", "[Daruma FS-600]\r\nTerminalAberto=0\r\n");
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

// The settings are not taken again at an opening: they stand as loaded
// (or as the dialog stored them) while the day state follows the file.
TEST_F(FaultsTest, OpeningLeavesTheSettingsAsLoaded) {
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  checkout->writeFile("korvanix.ini",
                      "[Daruma FS-600]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=0\r\n");
  checkout->writeFile("devstat.ini", "[Daruma FS-600]\r\nTerminalAberto=0\r\n");
  ASSERT_EQ(abre(), 0);
  FISCAL_INFODRIVER info{};
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  EXPECT_EQ(info.Capacidades & CAP_GAVETA, CAP_GAVETA);
  EXPECT_NE(send(DrvFISCAL_Gaveta, 1), -1);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

TEST_F(FaultsTest, OfflinePrinterState) {
  simulator.setOffline(true);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FORADELINHA);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 0);
}

}  // namespace
}  // namespace fs600drv
