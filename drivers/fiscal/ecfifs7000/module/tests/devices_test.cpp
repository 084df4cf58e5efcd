// The drawer, the cheque station, the clock, the consumer and salesperson
// lines and the payment mapping through DriverProc.
#include <cstring>
#include <string>
#include <vector>

#include "kx/platform/serial.h"
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

// Base for the device tests. Most of them check both the driver's answer and the requests the
// simulator received, because an answer of 0 can also mean that nothing was sent.
class DevicesTest : public SwedaTest {
 protected:
  std::size_t lines(const std::string& text) const { return simulator.count(Kind::kLine, text); }
};

// Argument 0 opens the drawer with command 42 and then reads the sensor with 43; argument 1 only
// reads it. That is why 42 stays at one request while 43 reaches two. The answer is 1 for an open
// drawer and 0 for a closed one.
TEST_F(DevicesTest, TheDrawerOpensAndReportsItsSensor) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_TRUE(simulator.drawerOpen());
  EXPECT_EQ(requestsOf("42").size(), 1u);
  simulator.closeDrawer();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
  EXPECT_EQ(requestsOf("42").size(), 1u);
  EXPECT_EQ(requestsOf("43").size(), 2u);
}

// Replaces the whole settings text instead of adding to it, so the port and Gaveta=1 have to be
// repeated here.
class InvertedDrawerTest : public DevicesTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGaveta=1\r\n"
           "Invertida=1\r\nModelo9002=1\r\n";
  }
};

TEST_F(InvertedDrawerTest, TheModel9002UsesItsOwnCommandsAndTheSensorReadsInverted) {
  ASSERT_EQ(abre(), 0) << errorText();
  // The same call answers 1 with the normal sensor; Invertida turns the reading round. Commands 21
  // and 22 take the place of 42 and 43.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 0);
  EXPECT_EQ(requestsOf("21").size(), 1u);
  EXPECT_EQ(requestsOf("22").size(), 1u);
  EXPECT_TRUE(requestsOf("42").empty());
}

// The drawer is off by default, so leaving Gaveta out is enough. The cheque station is on by
// default and needs Cheque=0.
class NoDrawerTest : public DevicesTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nCheque=0\r\n";
  }
};

TEST_F(NoDrawerTest, WithoutDrawerOrChequeStationNothingIsSent) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Taken after the opening, whose own requests must not count.
  const auto before = simulator.received().size();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), DRVRET_ERRO);
  FISCAL_CHEQUE cheque{};
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0);
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);
  EXPECT_EQ(simulator.received().size(), before);
  FISCAL_INFODRIVER info{};
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  // 0x34 covers bits 2, 4 and 5, which must all be clear when neither device is configured.
  EXPECT_EQ(info.Capacidades & 0x34u, 0u);
}

TEST_F(DevicesTest, AChequeIsPreparedPrintedAndEjected) {
  ASSERT_EQ(abre(), 0) << errorText();
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 341;
  cheque.Valor = 123.45;
  std::strcpy(cheque.Favorecido, "JOSE DA SILVA");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  std::strcpy(cheque.MoedaSingular, "REAL");
  std::strcpy(cheque.MoedaPlural, "REAIS");
  cheque.Dia = 17;
  cheque.Mes = 12;
  cheque.Ano = 2026;
  cheque.LayoutExtra = 3;
  // The first call sends the texts and the bank and answers -3; the host has to call again and get
  // 0 before it prints.
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), -3);
  const std::string texts = requestsOf("44").back();
  // Four fixed-width fields padded to 150 characters: payee 80, city 30, singular currency 20 and
  // plural currency 20, hence the offsets 0, 80, 110 and 130.
  ASSERT_EQ(texts.size(), 150u);
  EXPECT_EQ(texts.substr(0, 13), "JOSE DA SILVA");
  EXPECT_EQ(texts.substr(80, 9), "SAO PAULO");
  EXPECT_EQ(texts.substr(110, 4), "REAL");
  EXPECT_EQ(texts.substr(130, 5), "REAIS");
  EXPECT_EQ(requestsOf("46").back(), "S341");
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&cheque)), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  // Bank, then the value as twelve digits of cents (123.45 becomes 000000012345), a flag, 120
  // blanks, LayoutExtra and the date as day, month and four-digit year.
  EXPECT_EQ(requestsOf("24").back(),
            "341000000012345N" + std::string(120, ' ') + "3" + "17" + "12" + "2026");
  ASSERT_EQ(simulator.count(Kind::kCheque), 1u);
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);
  // Ejected: the next cheque starts over.
  EXPECT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0);
  // The call before answered 0 yet printed nothing, so only the count shows that ejecting ended
  // the preparation.
  EXPECT_EQ(simulator.count(Kind::kCheque), 1u);
}

// Mode 0 asks whether a change is possible now: 1 with the day closed, 0 with it open. Mode 2 is a
// toggle, so sending it twice restores the first state. An unknown mode is an error.
TEST_F(DevicesTest, TheClockAndDaylightSaving) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);  // day closed
  REGTEMPO t{};
  // Preset by the caller to show that LeDataHora leaves the seconds field as it found it.
  t.time.second = 42;
  ASSERT_EQ(send(DrvFISCAL_LeDataHora, param(&t)), 1);
  EXPECT_EQ(t.date.day, 17);
  EXPECT_EQ(t.date.month, 12);
  EXPECT_EQ(t.date.year, 2026);
  EXPECT_EQ(t.time.hour, 10);
  EXPECT_EQ(t.time.minute, 0);
  EXPECT_EQ(t.time.second, 42);  // the printer gives no seconds
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_FALSE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 9), DRVRET_ERRO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
}

// A refused change of the clock is no change: the host must not take the
// printer's time for the one it asked for.
TEST_F(DevicesTest, ARefusedDaylightChangeAnswersTheFailure) {
  ASSERT_EQ(abre(), 0) << errorText();
  simulator.inject({sim::FaultKind::kRefuse, 36, 1, 1, "ERRO-HORARIO DE VERAO"});
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), DRVRET_ERRO);
  EXPECT_FALSE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
}

TEST_F(DevicesTest, TheConsumerAndSalespersonLinesGoWithTheCoupon) {
  openDay();
  const std::string id = "12345678909";
  const std::string seller = "MARIA";
  const std::string first = "CLIENTE FIEL";
  FISCAL_CUPOM coupon{first.c_str(), seller.c_str(), id.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  // The eleven digits are punctuated before they go out with the opening command 17.
  EXPECT_EQ(requestsOf("17").back(), "123.456.789-09");
  EXPECT_EQ(lines("|0|041|01 1|29 CLIENTE FIEL"), 1u);
  EXPECT_EQ(lines("|0|05 MARIA"), 1u);
  HostItem item("ARROZ", "1", 1, 5.00, 'F');
  const std::string promotion = "JOAO";
  item.record.Promocao = promotion.c_str();
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(lines("|0|05     JOAO"), 1u);
  // Differs from the coupon's salesperson only in case, so it counts as the same person and gets
  // no line of its own; the different name above did get one.
  const std::string same = "maria";
  item.record.Promocao = same.c_str();
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(lines("|0|05     maria"), 0u);
  ASSERT_EQ(close(HostSale(10.00, 0, {{0, 0, "DINHEIRO", 10.00}})), 0) << errorText();
}

TEST_F(DevicesTest, WithoutIdentificationNoLinesArePrinted) {
  openDay();
  std::int32_t off = 0;
  // On success this message answers the option's own number, not 0.
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), OPCAO_IDENTIFICACAO);
  const std::string seller = "MARIA";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), nullptr, nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  EXPECT_TRUE(requestsOf("09").empty());
}

class SemDescontoTest : public DevicesTest {
 protected:
  std::string setupIni() const override {
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nSemDesconto=1\r\n";
  }
};

TEST_F(SemDescontoTest, TheDiscountComesOffTheUnitPriceAndNoItemDiscountIsSent) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("X", "1", 1, 10.00, 'F', 0.50)), 0) << errorText();
  // 10.00 less 0.50 is 9.50, sent as nine digits of cents. The offset counts from after the two
  // command digits, which requestsOf leaves out.
  EXPECT_EQ(requestsOf("01").back().substr(20, 9), "000000950");
  EXPECT_TRUE(requestsOf("02").empty());
}

class MappingTest : public DevicesTest {
 protected:
  // Each BMapeamento number packs modality * 256 + subtype: 1026 is 4/2, 768 is 3/0 and 770 is
  // 3/2. The code at the same position in BMapeamentoSweda belongs to it, so both lists must keep
  // the same order.
  std::string setupIni() const override {
    // Rows: 4/2 -> 7, 3/0 -> 6, 3/2 -> 5.
    return "[SwedaIF7000v1.00]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nBMapeiaModalidade=1\r\n"
           "BMapeamento=1026 768 770\r\nBMapeamentoSweda=7 6 5\r\n";
  }
};

TEST_F(MappingTest, PaymentsGoToTheMappedCodes) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("X", "1", 1, 5.00, 'F')), 0) << errorText();
  const HostSale sale(5.00, 0,
                      {{0, 0, "", 1.00},    // modality 0: always 1
                       {3, 2, "", 1.00},    // the row of modality and subtype
                       {3, 9, "", 1.00},    // no such subtype: the modality's first row
                       {4, 0, "", 1.00},    // the modality's first row, whatever its subtype
                       {5, 0, "", 1.00}});  // no row: modality + 1
  ASSERT_EQ(close(sale), 0) << errorText();
  // Code 06 appears twice for different reasons: 3/9 falls back to row 3/0, which maps to 6, while
  // modality 5 has no row and becomes 5 + 1.
  EXPECT_EQ(requestsOf("10").back(),
            "01000000000100050000000001000600000000010007000000000100"
            "06000000000100");
}

}  // namespace
}  // namespace swedadrv
