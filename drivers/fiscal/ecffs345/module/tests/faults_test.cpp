// Host input the printer must never see, and printers that fail half way.
#include <cstring>
#include <string>
#include <vector>

#include "fs345_fixture.h"

namespace fs345drv {
namespace {

class OpenDayTest : public Fs345Test {
 protected:
  OpenDayTest() : Fs345Test(openDay()) {}
  static sim::Options openDay() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  std::string devstatIni() const override {
    return "[Daruma FS-345]\r\nTerminalAberto=1\r\nNReducoes=4\r\n";
  }
  void SetUp() override {
    Fs345Test::SetUp();
    ASSERT_EQ(abre(), 0);
  }
  std::size_t sent() const { return simulator.requests().size(); }
};

TEST_F(OpenDayTest, CancelaItemBeforeAnyItemSendsNothing) {
  ASSERT_EQ(openCoupon(), 0);
  const auto before = sent();
  double out = 5;
  EXPECT_EQ(send(DrvFISCAL_CancelaItem, param(&out)), DRVRET_ERRO);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(sent(), before);
}

// Items go out one command each: the coupon state is read only to settle
// an answer that was lost.
TEST_F(OpenDayTest, ItemsAreSoldWithoutReadingTheCoupon) {
  ASSERT_EQ(openCoupon(), 0);
  const HostItem rice("ARROZ", "7", 2, 4.50, '1');
  ASSERT_EQ(sell(rice), 0) << errorText();
  double value = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&value)), 0) << errorText();
  ASSERT_EQ(sell(rice), 0) << errorText();
  EXPECT_TRUE(requestsOf(239).empty());
  simulator.inject({sim::FaultKind::kAnswerLost, 223, 1, 1});
  ASSERT_EQ(sell(HostItem("SABAO", "55", 1, 3.00, 'F')), 0) << errorText();
  EXPECT_EQ(requestsOf(223).size(), 3u);
  EXPECT_EQ(requestsOf(239).size(), 1u);
}

TEST_F(OpenDayTest, TaxCodesOfAliquota) {
  ASSERT_EQ(openCoupon(), 0);
  struct Case {
    char aliquota;
    const char* code;
  } cases[] = {{'0', "TA"}, {'1', "TA"}, {'4', "TD"}, {'?', "TO"},
               {'@', "F "}, {'I', "I "}, {'N', "N "}, {'F', "F "}};
  for (const auto& c : cases) {
    HostItem item("X", "1", 1, 1.00, c.aliquota);
    sell(item);
    EXPECT_EQ(requestsOf(223).back().substr(0, 2), c.code) << c.aliquota;
  }
}

// Every field has a fixed width in the item request: what does not fit is
// refused before anything is sent.
TEST_F(OpenDayTest, ItemFieldsThatDoNotFitAreRefusedBeforeAnyIo) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem longCode("X", "12345678901234", 1, 1.00, '1');
  HostItem longUnit("X", "1", 1, 1.00, '1');
  longUnit.unit = "KGS";
  longUnit.bind();
  HostItem bigQuantity("X", "1", 10000000, 1.00, '1');
  HostItem bigPrice("X", "1", 1, 100000, '1');
  HostItem negative("X", "1", -1, 1.00, '1');
  const auto before = sent();
  for (const HostItem* item : {&longCode, &longUnit, &bigQuantity, &bigPrice, &negative}) {
    EXPECT_EQ(sell(*item), DRVRET_PARAMETRO) << item->code << " " << item->unit;
  }
  EXPECT_EQ(sent(), before);
}

// 0xFF ends the request: no host text may carry it, or any byte from 0x7F.
TEST_F(OpenDayTest, HostTextsReachThePrinterTranslatedAndBounded) {
  const std::string cpf = "12345678909", seller = "JO\xC3O\xFF";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0);
  HostItem item("CAF\xC9 \xFF" + std::string(500, 'x'), "1", 1, 1.00, '1');
  ASSERT_EQ(sell(item), 0) << errorText();
  HostSale sale(1.00, 0, {{1, 0, "", 1.00}}, {"MENSAGEM \xFF\xE7"});
  std::strcpy(sale.payment(0).Complemento, "NSU \xFF 123");
  ASSERT_EQ(close(sale), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Operador, param("1\xFF"), param("ANDR\xC9")), 0);
  for (const auto& r : simulator.requests()) {
    if (r.command == 0) continue;  // the MFD probe
    for (std::size_t i = 0; i + 1 < r.data.size(); ++i) {
      EXPECT_LT(r.data[i], 0x7F) << "command " << int(r.command) << " byte " << i;
    }
  }
  const std::string request = requestsOf(223).back();
  EXPECT_EQ(request.substr(40, 6), "CAFE y");
  EXPECT_LE(request.size(), 300u);
  EXPECT_EQ(printedWith("Vendedor: JOAOy"), 1u);
  EXPECT_EQ(requestsOf(242).back().substr(13), "NSU y 123\xFF");
}

// The amount due is read once per close, not before every payment; a lost
// payment answer is still settled by it.
TEST_F(OpenDayTest, PaymentsReadTheCouponOnce) {
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("SABAO", "55", 1, 3.00, 'F')), 0) << errorText();
  const std::size_t before = requestsOf(239).size();
  simulator.inject({sim::FaultKind::kAnswerLost, 242, 2, 1});
  HostSale sale(3.00, 0, {{0, 0, "", 1.00}, {1, 0, "", 1.00}, {2, 0, "", 1.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(requestsOf(242).size(), 3u);
  // The close's own read, the one before the payments, the one settling the lost answer.
  EXPECT_EQ(requestsOf(239).size(), before + 3);
}

// Operator, item, close and drawer data as the printer must get them.
TEST_F(OpenDayTest, CouponRequestsByteForByte) {
  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);
  ASSERT_EQ(send(DrvFISCAL_Operador, param(""), param("")), 0);
  EXPECT_EQ(requestsOf(218), (std::vector<std::string>{"O12 MARIA" + std::string(12, ' '),
                                                       "O" + std::string(20, ' ')}));

  const std::string cpf = "12345678909", seller = "JOAO";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "7", 2, 5.50, '3', 0.50)), 0) << errorText();
  // Tax "TC", code in 13, "0", "0000", quantity 10 digits (3 dec.), the
  // discounted price 8 digits (3 dec.), unit, description, 0xFF.
  EXPECT_EQ(requestsOf(223).back(),
            "TC"
            "            7"
            "0"
            "0000"
            "0000002000"
            "00005000"
            "UN"
            "ARROZ\xFF");
  HostSale sale(10.00, 0.50, {{0, 0, "", 5.00}, {2, 0, "", 4.50}}, {"OBRIGADO"});
  std::strcpy(sale.payment(1).Complemento, "VISA");
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(requestsOf(241).back(), "1000000000050");
  EXPECT_EQ(requestsOf(242),
            (std::vector<std::string>{"A000000000500\xFF", "C000000000450VISA\xFF"}));
  EXPECT_EQ(requestsOf(243).back(),
            "CNPJ/CPF: 123.456.789-09\r\nVendedor: JOAO\r\nOBRIGADO\r\n\xFF");

  ASSERT_GE(send(DrvFISCAL_Gaveta, 0), 0);
  EXPECT_EQ(requestsOf(112), (std::vector<std::string>{"000"}));
}

TEST_F(OpenDayTest, PaymentLetterMustStayALetter) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 1.00, '1');
  ASSERT_EQ(sell(item), 0);
  const auto before = sent();
  for (std::int32_t modality : {26, 190, -1}) {
    HostSale sale(1.00, 0, {{modality, 0, "", 1.00}});
    EXPECT_EQ(close(sale), DRVRET_PARAMETRO) << modality;
  }
  EXPECT_EQ(sent(), before);
  HostSale last(1.00, 0, {{25, 0, "", 1.00}});
  EXPECT_EQ(close(last), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("PAGTO Z"), 1u);
}

TEST_F(OpenDayTest, MemoryReadingDatesMustBeEightDigits) {
  const auto before = sent();
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("2026"), param("20261217")), DRVRET_PARAMETRO);
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), param("2026121x")), DRVRET_PARAMETRO);
  EXPECT_EQ(sent(), before);
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("20261201")), 0);
  EXPECT_EQ(requestsOf(209).back(), "x011226171226");
}

TEST_F(OpenDayTest, ErrorTextWithoutRoomGetsOnlyItsEnd) {
  simulator.inject({sim::FaultKind::kError, 200, 1, 1, 10});
  ASSERT_EQ(openCoupon(), DRVRET_ERRO);
  // The buffer holds the size plus the NUL; this driver's text takes at
  // most size - 1 characters: sizes 0 and 1 get the NUL alone.
  for (std::uint16_t size : {0, 1}) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer), size), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'b');
  }
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(send(DrvFISCAL_TextoErro, param(buffer), 10), 9);
  EXPECT_EQ(std::string(buffer, 11), std::string("Erro Daru\0#", 11));
  EXPECT_EQ(errorText(), "Erro Daruma 11: Documento Sendo Emitido");
}

TEST_F(OpenDayTest, ReadingIfReadyAnswersItsFailure) {
  simulator.inject({sim::FaultKind::kError, 207, 1, 3, 50});
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), DRVRET_NAOPRONTO);
  simulator.clearFaults();
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 0), 0);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
}

TEST_F(OpenDayTest, ReadingRetriedOnErrors34And35) {
  simulator.inject({sim::FaultKind::kError, 207, 1, 2, 34});
  EXPECT_EQ(send(DrvFISCAL_LeituraX, 0), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
}

TEST_F(OpenDayTest, ReductionRefusedWhenThePrinterDateDiffers) {
  simulator.setDateOffsetDays(1);
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ), DRVRET_NAOPRONTO);
  EXPECT_TRUE(requestsOf(208).empty());
  EXPECT_EQ(errorText(), "Erro Daruma 202: Data do Micro Diferente da Impressora na Redução Z");
}

// A printer stuck busy fails the host's request in its time instead of
// holding the checkout.
TEST_F(OpenDayTest, PrinterBusyForGoodFailsTheItem) {
  ASSERT_EQ(openCoupon(), 0);
  simulator.inject({sim::FaultKind::kBusyForever, 223, 1, 1});
  HostItem item("X", "1", 1, 1.00, '1');
  const auto start = clock.now();
  EXPECT_NE(sell(item), 0);
  EXPECT_LT(clock.now() - start, 30000u);
}

// Answers lost after the printer acted: the driver confirms from the
// printer, so the host neither hears a failure nor repeats the act.
TEST_F(OpenDayTest, LostAnswersOfItemPaymentAndCloseAreConfirmed) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 2, 1.50, '1');
  simulator.inject({sim::FaultKind::kAnswerLost, 223, 1, 1});
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ITEM"), 1u);
  simulator.inject({sim::FaultKind::kAnswerLost, 241, 1, 1});
  simulator.inject({sim::FaultKind::kAnswerLost, 242, 1, 1});
  simulator.inject({sim::FaultKind::kAnswerLost, 243, 1, 1});
  HostSale sale(3.00, 0, {{1, 0, "", 1.00}, {2, 0, "", 2.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO"), 2u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

// A close that stopped half way (the line dropped after the first
// payment) goes on where it stopped when the host retries.
TEST_F(OpenDayTest, RetriedCloseResumes) {
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("X", "1", 1, 3.00, '1');
  ASSERT_EQ(sell(item), 0);
  simulator.inject({sim::FaultKind::kLineDropped, 242, 2, 3});
  HostSale sale(3.00, 0, {{1, 0, "", 1.00}, {2, 0, "", 2.00}});
  EXPECT_NE(close(sale), 0);
  simulator.clearFaults();
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("TOTALIZA"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO B"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO C"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
}

TEST_F(OpenDayTest, LostReductionAnswerIsConfirmedAndItsRetryIsNotAFailure) {
  simulator.inject({sim::FaultKind::kAnswerLost, 208, 1, 1});
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
}

TEST_F(OpenDayTest, ReductionRetriedAfterAFailureTheHostSaw) {
  // Both the answer and the counters read after it are lost: the host hears
  // a failure though the printer reduced the day, and tries again.
  simulator.inject({sim::FaultKind::kAnswerLost, 208, 1, 1});
  simulator.inject({sim::FaultKind::kLineDropped, 244, 2, 3});
  EXPECT_NE(send(DrvFISCAL_ReducaoZ), 0);
  simulator.clearFaults();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
}

}  // namespace
}  // namespace fs345drv
