// Whole fiscal days through DriverProc against the simulated printer.
#include <cstdio>
#include <string>

#include "sweda_fixture.h"

namespace swedadrv {
namespace {

// Walks one day in a fixed order: open, sell, cancel, read, reduce. The simulator's counts run on
// through the whole test, so later expectations include what earlier steps printed, and a step
// added in the middle shifts the figures after it.
TEST_F(SwedaTest, AWholeFiscalDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // AbreCaixa prints this reading itself, which is why the explicit LeituraX near the end makes it
  // two.
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 1u);

  // A coupon with a discounted item, both cancellations, a coupon discount
  // and two payments.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  ASSERT_EQ(sell(HostItem("ARROZ 5KG", "123", 2, 10.00, '1')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "456", 1, 8.50, '2', 0.50)), 0) << errorText();
  ASSERT_EQ(sell(HostItem("REFRIGERANTE", "789", 1, 5.00, 'F')), 0) << errorText();
  double cancelled = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 5.00);
  HostItem milk("LEITE", "55", 3, 4.00, 'I');
  ASSERT_EQ(sell(milk), 0) << errorText();
  // The cancelled third item keeps its number, so the milk is item 4. The item register still
  // reads 4 after both cancellations.
  milk.record.NumItem = 4;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&milk.record)), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 4);
  // 20.00 and 8.00 (8.50 less 0.50) are left, 28.00 in all; the coupon discount of 1.00 makes it
  // 27.00, which the payments of 20.00 and 7.00 meet exactly.
  const HostSale sale(27.00, 1.00, {{0, 0, "DINHEIRO", 20.00}, {1, 0, "CHEQUE", 7.00}},
                      {"OBRIGADO"});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kItem), 4u);
  EXPECT_EQ(simulator.count(Kind::kItemCancelled), 2u);
  EXPECT_EQ(simulator.count(Kind::kPayment), 2u);
  EXPECT_EQ(simulator.count(Kind::kDiscount), 2u);
  EXPECT_EQ(simulator.value("GT"), 2700);
  // In cents, and only the first item was sold at rate 1. The coupon discount lowers GT but not
  // this total.
  EXPECT_EQ(simulator.value("T01"), 2000);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 27.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALALIQUOTA), 0);

  // A coupon cancelled whole.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("BOLO", "9", 1, 12.00, '1')), 0);
  double amount = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&amount)), 0) << errorText();
  EXPECT_DOUBLE_EQ(amount, 12.00);

  ASSERT_EQ(send(DrvFISCAL_LeituraX, 0), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEIT. X "), 2u);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_FALSE(dayOpenInDevstat()) << devstat();
  EXPECT_EQ(simulator.value("CRZ"), 1);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// The requests of a coupon's close, a rate and the reduction as the printer
// must get them, in both formats: the IFS-7000's and the IFS-9000 1.0's.
class RequestBytesTest : public SwedaTest {
 protected:
  explicit RequestBytesTest(const char* options = "") : options_(options) {}
  std::string setupIni() const override { return SwedaTest::setupIni() + options_; }
  // Builds a 40-column line behind a leading "0": OBRIGADO has 8 letters, so 16 blanks go on each
  // side. An odd blank goes to the right. The text must not exceed 40 characters, or the unsigned
  // subtraction wraps.
  std::string centred(const std::string& text) const {
    const std::size_t left = (40 - text.size()) / 2;
    return "0" + std::string(left, ' ') + text + std::string(40 - left - text.size(), ' ');
  }
  void closeCoupon(const char* discount, const char* closing) {
    openDay();
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, 'F')), 0) << errorText();
    const auto before = simulator.received().size();
    // The coupon stands at 10.00, so a sale of 12.00 does not match it. The close must stop after
    // reading the status with command 28, before any discount or payment goes out.
    HostSale wrong(12.00, 0, {{0, 0, "", 12.00}});
    EXPECT_EQ(close(wrong), DRVRET_ERRO);
    EXPECT_EQ(errorText(), "Erro Sweda: FALHA DE SINCRONISMO");
    for (std::size_t i = before; i < simulator.received().size(); ++i) {
      EXPECT_EQ(simulator.received()[i].rfind("28", 0), 0u) << simulator.received()[i];
    }
    HostSale sale(9.50, 0.50, {{0, 0, "", 5.00}, {2, 0, "", 4.50}}, {"OBRIGADO"});
    ASSERT_EQ(close(sale), 0) << errorText();
    EXPECT_EQ(requestsOf("03").back(), discount);
    // One request carries both payments, each as a two-digit code and twelve digits of cents:
    // modality 0 goes as 01 and modality 2 as 03.
    EXPECT_EQ(requestsOf("10").back(),
              "01000000000500"
              "03000000000450");
    EXPECT_EQ(requestsOf("12").back(), closing + centred("OBRIGADO"));
  }
  std::string options_;
};

TEST_F(RequestBytesTest, CloseRateAndReduction) {
  closeCoupon("  Promocao000000000050N", "SN");
  // Refused with the day open; the request still reads slot and rate.
  send(DrvFISCAL_DefineAliquota, 1700);
  ASSERT_FALSE(requestsOf("33").empty());
  // Slot T04, then the rate in hundredths of a percent: 1700 is 17.00.
  EXPECT_EQ(requestsOf("33").back(), "T041700");
  const auto wall = clock.wall();
  char day[24];
  std::snprintf(day, sizeof day, "N%02u%02u%02u", wall.day, wall.month, wall.year % 100);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_EQ(requestsOf("14").back(), day);
}

class Model9000BytesTest : public RequestBytesTest {
 protected:
  Model9000BytesTest() : RequestBytesTest("Modelo9000=1\r\n") {}
};

// Same coupon and same 0.50 discount, but here the discount goes without a label and the closing
// flags are one letter instead of two.
TEST_F(Model9000BytesTest, CloseInTheIfs9000Format) { closeCoupon("0000000000000050S", "N"); }

}  // namespace
}  // namespace swedadrv
