// A whole fiscal day through DriverProc against the simulated Mecaf.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class DayTest : public ElginTest {};

// The steps build on one another: the receipt needs the coupon paid just before it, journal counts
// add up from the start of the test, and the reduction comes last because it closes the day.
TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  // Opening the day prints a reading X and records the open terminal, with the reduction count, in
  // the state file.
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
  EXPECT_NE(devstat().find("NReducoes=4"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // The operator's number and name come back in the coupon's footer, checked after the close.
  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);

  // A coupon: CPF, a long and a short description, a discount on an item,
  // one item cancelled, a coupon discount and two payments.
  const std::string cpf = "12345678909";
  // The record only points at the text of cpf, so that string must live until the send returns.
  FISCAL_CUPOM coupon{nullptr, nullptr, cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  HostItem rice("ARROZ TIPO 1 PACOTE 5 KG", "7891000100103", 2, 5.50, '0');
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '2', 0.5);
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  // Only rice sets this flag. The other two keep it at 0, and their requests then start with a
  // minus sign.
  rice.record.QuantidadeComSinal = 1;
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  double cancelled = 0;
  // Without an item number the last item sold is cancelled, here the soap, and its value is handed
  // back.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0);
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  const auto items = requestsOf(11);
  ASSERT_EQ(items.size(), 3u);
  // Quantity 2 goes as 002000 (three decimals) and 5.50 as 550 cents. The 24-character name does
  // not fit in 20 places, so the width flag is 1 and the name is padded to 38.
  EXPECT_EQ(items[0],
            "00200000000000550T00&000000000000000UN7891000100103"
            "1ARROZ TIPO 1 PACOTE 5 KG              ");
  // The discount is per unit: 0.5 x 1.5 = 0.75, sent as 75 cents. The short name gets width flag 0
  // and 20 places, and the code is aligned right in its 13.
  EXPECT_EQ(items[1],
            "-00150000000000800T01&000000000000075UN          123"
            "0FEIJAO              ");
  // The leading minus moves the tax code by one place: 1 + 6 + 11 = 18.
  EXPECT_EQ(items[2].substr(18, 3), "F00");
  EXPECT_EQ(simulator.discounts(), 75);
  // Rice is 2 x 5.50 = 11.00 and beans 1.5 x 8.00 - 0.75 = 11.25. The cancelled soap no longer
  // counts.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 11.00 + 11.25);

  // The total of 22.25 less the coupon discount of 0.25 leaves 22.00, which the payments of 10.00
  // and 12.00 cover exactly.
  HostSale sale(22.25, 0.25, {{1, 0, "", 10.00}, {2, 0, "", 12.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  // Modality 1 is journaled as register B and modality 2 as C, with the amounts in cents.
  EXPECT_EQ(simulator.journalCount("PAGTO B 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO C 1200"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(printedWith("CNPJ/CPF: 123.456.789-09"), 1u);
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);
  EXPECT_EQ(printedWith("Korvanix (OPR: 12 MARIA)"), 1u);

  // The card receipt linked to that coupon.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_TRUE(simulator.nonFiscalOpen());
  // The byte C3 is an accented A in the Windows code page, and the paper shows a plain A. The
  // escape ends by itself because O is not a hexadecimal digit.
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CART\xC3O"), IMP_FIMLINHA), 0);
  const double amount = 10.0;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_FALSE(simulator.nonFiscalOpen());
  EXPECT_EQ(printedWith("COMPROVANTE CARTAO"), 1u);
  EXPECT_EQ(simulator.journalCount("VINCULADO"), 1u);

  // A coupon cancelled whole.
  ASSERT_EQ(openCoupon(), 0);
  // The soap record is used again for a new sale. Its earlier cancellation belonged to the first
  // coupon.
  ASSERT_EQ(sell(soap), 0);
  double refunded = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), 0) << errorText();
  EXPECT_DOUBLE_EQ(refunded, 3.00);
  EXPECT_FALSE(simulator.couponOpen());

  // A management report kept open after a reading X.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_TRUE(simulator.nonFiscalOpen());
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("RELATORIO"), IMP_FIMLINHA | IMP_CENTRALIZA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);

  // Drawer, registers, rates, clock.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  // The count covers the whole test so far, not this call alone.
  EXPECT_EQ(simulator.journalCount("GAVETA"), 2u);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CRZ), simulator.crz());
  // The simulator keeps the grand total in cents, while the driver answers in whole currency
  // units.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), simulator.grandTotal() / 100.0);
  char serial[32] = {};
  readRegister(TIPOREG_NUMSERIE, serial);
  EXPECT_STREQ(serial, "MC3002000417");
  // Index i reads the printer's slot i - 1; index 1 (the ISS slot 0) reads 0.
  double rate = -1;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 25.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0.0);
  // Set back to -1 so that the 0 expected next must have been written by the driver and is not
  // left over from index 1.
  rate = -1;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 16, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0.0);
  // Index 16 is still answered, with a rate of 0, but 21 is outside the range and is refused as a
  // bad parameter.
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 21, param(&rate)), DRVRET_PARAMETRO);
  REGTEMPO now{};
  // Success is 1 here, not 0 as for most messages in this test.
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  const auto wall = clock.wall();
  EXPECT_EQ(now.date.year, wall.year);
  EXPECT_EQ(now.date.month, wall.month);
  EXPECT_EQ(now.date.day, wall.day);

  // Fiscal memory reading and the reduction.
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("20260101"), param("20261231")), 0);
  // The host gives year, month, day; the printer gets day, month and a two-digit year, both dates
  // in one string: 20260101 becomes 010126.
  EXPECT_EQ(requestsOf(17).back(), "010126311226");
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
}

TEST_F(DayTest, ErrorTextNamesThePrinterError) {
  ASSERT_EQ(abre(), 0);
  // Refuses the first command 10, the opening of a coupon, once with error 28. The driver must
  // pass on the failure and keep the number for its text.
  simulator.inject({sim::FaultKind::kError, 10, 1, 1, 28});
  EXPECT_EQ(openCoupon(), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Procomp 28: Reducao Z Obrigatoria");
}

TEST_F(DayTest, FechaCupomWithoutItemsIsBlockedWithoutIo) {
  ASSERT_EQ(abre(), 0);
  // Counted after abre(), so the comparison covers the close alone. The driver knows by itself
  // that no item was sold and must not ask the printer.
  const auto before = simulator.requests().size();
  HostSale sale(0, 0, {{1, 0, "", 1.00}});
  EXPECT_EQ(close(sale), DRVRET_BLOQUEADO);
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(DayTest, CancelaItemWithoutItemsFails) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_CancelaItem), DRVRET_ERRO);
}

TEST_F(DayTest, NamePaymentNullSendsTroco) {
  ASSERT_EQ(abre(), 0);
  // A null record is a valid request: register 00 gets the name TROCO, padded with blanks. Success
  // is 1.
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 1);
  EXPECT_EQ(requestsOf(29).back(), "00TROCO           ");
}

// A reduction made elsewhere closes the day the driver holds open.
TEST_F(DayTest, DayClosedByAReductionElsewhere) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  // The driver has no part in this reduction, so it can learn of the closed day only by asking the
  // printer.
  simulator.reduceElsewhere();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

TEST_F(DayTest, DaylightSavingSwitches) {
  ASSERT_EQ(abre(), 0);
  // Parameter 1 answers 3 while daylight saving is off and 2 once parameter 2 has switched it on,
  // so the order of these calls matters.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);
}

// The messages the whole day does not reach, each by its request bytes or
// its record.
TEST_F(DayTest, SmallMessagesByteForByte) {
  ASSERT_EQ(abre(), 0) << errorText();
  FISCAL_INFODRIVER info{};
  // The caller fills in the record's size before the call. The expected 35 is the packed size, so
  // padding or a new field would show up here.
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  // The record is packed: its fields are read into aligned copies.
  const std::uint32_t fields[] = {info.Tamanho,    info.Capacidades, info.Cheque,
                                  info.Parametro1, info.Parametro2,  info.Parametro3};
  EXPECT_EQ(std::vector<std::uint32_t>(std::begin(fields), std::end(fields)),
            (std::vector<std::uint32_t>{35, 0x0000D10Bu | CAP_GAVETA | CAP_CHEQUE, 1, 450, 6, 7}));
  EXPECT_STREQ(info.Modelo, "Compact ECF3002/3001");

  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  // Paper is put back before the documents below are printed.
  simulator.setPaperOut(false);

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  // Earlier lines of the report may have used command 26 too, so only the increase is checked: two
  // lines advanced are two commands, each printing 40 blanks.
  const auto lines = requestsOf(26).size();
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  ASSERT_EQ(requestsOf(26).size(), lines + 2);
  EXPECT_EQ(requestsOf(26).back(), "0" + std::string(40, ' '));
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();

  ASSERT_EQ(openCoupon(), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "7", 2, 4.50, '2')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("SAL", "8", 1, 1.00, 'F')), 0) << errorText();
  HostItem which("", "", 0, 0, 0);
  // Only the item number matters in this record. Two items were sold, so 2 is in range, and it is
  // sent with three digits.
  which.record.NumItem = 2;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&which.record)), 0) << errorText();
  EXPECT_EQ(requestsOf(12).back(), "002");

  // The buffer carries the host's tax code in. Code 2 means slot 1, the same step down as T01 in
  // an item, so the register asked for is M01.
  char code[4] = "2";
  readRegister(TIPOREG_TOTALALIQUOTA, code);
  EXPECT_EQ(requestsOf(34).back(), "M01");
  char date[16] = {};
  readRegister(TIPOREG_DATA, date);
  char expected[24];
  const auto wall = clock.wall();
  std::snprintf(expected, sizeof expected, "%02u%02u%02u", wall.day, wall.month, wall.year % 100);
  EXPECT_STREQ(date, expected);
}

// The parameters of command 11 field by field: sign, quantity (6), unit
// price (11), tax code (3), '&' and the discount (15), unit (2), code (13),
// the description's width flag and the description (20 or 38).
struct ItemBytes {
  const char* why;
  HostItem item;
  // Copied to QuantidadeComSinal. With 0 the quantity gets a minus in front, which makes the whole
  // request one character longer.
  std::uint8_t positive;
  std::string sent;
};

class ItemBytesTest : public ElginTest {
 protected:
  explicit ItemBytesTest(const char* options = "") : options_(options) {}
  // The options follow the base text directly and so fall into its last section. They must be
  // whole lines, each with its line end.
  std::string setupIni() const override { return ElginTest::setupIni() + options_; }
  // Sells all cases in one coupon that stays open, so the last command 11 is always the case just
  // sold. The cases come by value because each record's sign flag is set here.
  void sellAll(std::vector<ItemBytes> cases) {
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(openCoupon(), 0) << errorText();
    for (auto& c : cases) {
      SCOPED_TRACE(c.why);
      c.item.record.QuantidadeComSinal = c.positive;
      ASSERT_EQ(sell(c.item), 0) << errorText();
      EXPECT_EQ(requestsOf(11).back(), c.sent);
    }
  }
  std::string options_;
};

HostItem WithEan(HostItem item, const char* ean) {
  item.ean = ean;
  // The record has to be bound again after the string changes, or it would not match the new EAN.
  item.bind();
  return item;
}

TEST_F(ItemBytesTest, ItemRecordByteForByte) {
  const std::string blanks15(15, ' ');
  // Tax codes 0 and 1 both give T00, and 4 gives T03. A discount of 0.25 on 2 units goes as 50
  // cents. A name of 21 characters is the shortest that needs the wide field: 21 + 17 blanks = 38.
  // Without VendeEAN the item's own code is sent even when an EAN is present.
  sellAll({
      {"plain", HostItem("ARROZ", "7", 2, 4.50, '1'), 1,
       "002000"
       "00000000450"
       "T00"
       "&000000000000000"
       "UN"
       "            7"
       "0"
       "ARROZ" +
           blanks15},
      {"minus sign", HostItem("ARROZ", "7", 1, 4.50, '0'), 0,
       "-001000"
       "00000000450"
       "T00"
       "&000000000000000"
       "UN"
       "            7"
       "0"
       "ARROZ" +
           blanks15},
      {"slot 3, discount", HostItem("FEIJAO", "8", 2, 5.00, '4', 0.25), 1,
       "002000"
       "00000000500"
       "T03"
       "&000000000000050"
       "UN"
       "            8"
       "0"
       "FEIJAO" +
           std::string(14, ' ')},
      {"substitution, 21 characters", HostItem("ABCDEFGHIJKLMNOPQRSTU", "9", 1, 1.00, 'F'), 1,
       "001000"
       "00000000100"
       "F00"
       "&000000000000000"
       "UN"
       "            9"
       "1"
       "ABCDEFGHIJKLMNOPQRSTU" +
           std::string(17, ' ')},
      {"EAN unused", WithEan(HostItem("SAL", "10", 1, 1.00, 'I'), "7891234567895"), 1,
       "001000"
       "00000000100"
       "I00"
       "&000000000000000"
       "UN"
       "           10"
       "0"
       "SAL" +
           std::string(17, ' ')},
  });
}

class ItemBytesWithOptionsTest : public ItemBytesTest {
 protected:
  ItemBytesWithOptionsTest() : ItemBytesTest("SemDesconto=1\r\nVendeEAN=1\r\n") {}
};

// SemDesconto sends the discounted price and no discount; VendeEAN the EAN
// when there is one.
TEST_F(ItemBytesWithOptionsTest, DiscountOffThePriceAndTheEan) {
  // 10.00 - 0.50 gives a price of 950 cents and a discount field of zeros. The first item has no
  // EAN, so its own code 11 is sent although VendeEAN is on.
  sellAll({
      {"discount off the price", HostItem("BOLO", "11", 1, 10.00, '2', 0.50), 1,
       "001000"
       "00000000950"
       "T01"
       "&000000000000000"
       "UN"
       "           11"
       "0"
       "BOLO" +
           std::string(16, ' ')},
      {"EAN", WithEan(HostItem("SAL", "10", 1, 1.00, 'N'), "7891234567895"), 1,
       "001000"
       "00000000100"
       "N00"
       "&000000000000000"
       "UN"
       "7891234567895"
       "0"
       "SAL" +
           std::string(17, ' ')},
  });
}

}  // namespace
}  // namespace elgindrv
