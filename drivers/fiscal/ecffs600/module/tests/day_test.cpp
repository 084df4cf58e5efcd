// A whole fiscal day through DriverProc against the simulated FS-600.
#include <cstdio>
#include <cstring>
#include <vector>

#include "fs600_fixture.h"

namespace fs600drv {
namespace {

// Sends the host's messages in the order of a trading day and checks each step twice: by the value
// the host gets back, and by what the simulator received, printed or journalled. One driver and
// one simulator last through a test, so later expectations rest on totals, counters and open
// documents left by earlier steps. An ASSERT guards a step that later ones build on, an EXPECT a
// result they can do without. The shorter tests cover messages that cause no traffic, a coupon
// without card payment, and the exact bytes of some requests.
class DayTest : public Fs600Test {};

TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  // Modality n lands in printer payment slot n + 1: 1 becomes slot 2 and 2 becomes slot 3, cash
  // (modality 0) being slot 1. Names reach the printer in capitals and without accents.
  ASSERT_EQ(namePayment(1, "Cartão"), 1);
  ASSERT_EQ(namePayment(2, "cheque"), 1);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_EQ(simulator.paymentName(2), "CARTAO");
  EXPECT_EQ(simulator.paymentName(3), "CHEQUE");
  EXPECT_EQ(simulator.journalCount("COMPROVANTE 02 COMPROVANTE"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);
  // The operator line is 20 columns: 8 characters of text and 12 blanks.
  EXPECT_EQ(simulator.operatorLine(), "12 MARIA" + std::string(12, ' '));

  // Cash in before the first sale.
  const double supply = 150.25;
  ASSERT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), 0) << errorText();
  EXPECT_EQ(simulator.cashIn(), 15025);
  // Amounts travel as cents in eleven digits closed by the 0xFF field mark: 150.25 becomes 15025,
  // then 00000015025.
  EXPECT_EQ(requestsOf('F', 236).front(), "00000015025\xFF");

  // A coupon: consumer block and salesperson, EAN item, items cancelled,
  // a discount and two payments, messages.
  const std::string cpf = "12345678909", name = "José", address = "Rua A, 1", seller = "JOAO";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), cpf.c_str(), name.c_str(), address.c_str()};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  // Three fields, each with its own mark. The accent goes but the case stays, unlike in payment
  // names. The salesperson is not in this request; the name is looked for in print after the
  // close.
  EXPECT_EQ(requestsOf('F', 200).front(), "12345678909\xFFJose\xFFRua A, 1\xFF");
  HostItem rice("ARROZ", "123", 2, 5.50, '0');
  HostItem beans("FEIJÃO", "456", 1.5, 8.00, '1');
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  HostItem milk("LEITE", "77", 1, 4.00, 'I');
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  double cancelled = 0;
  // Without a number the last item sold is cancelled, here the soap, and its value comes back
  // through the pointer.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0);
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  ASSERT_EQ(sell(milk), 0) << errorText();
  HostItem which("", "", 0, 0, 0);
  // A cancelled item keeps its number, so the milk is 4 although the soap, number 3, is gone.
  which.record.NumItem = 4;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&which.record)), 0) << errorText();
  const auto items = requestsOf('F', 201);
  ASSERT_EQ(items.size(), 4u);
  // Quantity has three decimals (2 gives 0002000) and unit price two (5.50 gives 00000550). The
  // code is right-aligned in 14 columns and the unit padded to 3.
  EXPECT_EQ(items[0], std::string("00") + "0002000" + "00000550" + "1" + "00000000000" + "05" +
                          "           123" + "UN " + "ARROZ" + "\xFF");
  // The first two digits carry the tax situation: '0' gives 00, '1' gives 01, 'F' gives 17 and 'I'
  // gives 19.
  EXPECT_EQ(items[1].substr(0, 2), "01");
  EXPECT_NE(items[1].find("FEIJAO"), std::string::npos);
  EXPECT_EQ(items[2].substr(0, 2), "17");
  EXPECT_EQ(items[3].substr(0, 2), "19");
  // "000" is the cancellation of the last item, "004" the one by number.
  EXPECT_EQ(requestsOf('F', 203), (std::vector<std::string>{"000", "004"}));

  // Only rice (2 x 5.50 = 11.00) and beans (1.5 x 8.00 = 12.00) remain, 23.00 in all. The discount
  // of 1.00 leaves 22.00, which the payments of 10.00 and 12.00 must cover.
  HostSale sale(22.00, 1.00, {{0, 0, "", 10.00}, {1, 0, "", 12.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_EQ(simulator.openDocument(), 0);
  EXPECT_EQ(simulator.journalCount("PAGTO 01 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 02 1200"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(requestsOf('F', 206).front(), "1000000000100");
  EXPECT_EQ(printedWith("Vendedor: JOAO"), 1u);
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);
  // Kept now because the documents that follow move the counter on, while the receipt must quote
  // this coupon.
  const std::uint32_t couponCoo = simulator.coo();

  // The card receipt linked to that coupon, its lines in one buffer.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 2), 0) << errorText() << journal();
  EXPECT_EQ(simulator.openDocument(), 3);
  // Adding 1000000 and dropping the first digit pads the coupon number to six digits: 123 would
  // give 000123. The amount is the 12.00 paid by card, in cents over twelve digits.
  EXPECT_EQ(requestsOf('F', 212).front().substr(0, 22),
            "0201" + std::to_string(1000000 + couponCoo).substr(1) + "000000001200");
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CARTÃO"), IMP_FIMLINHA), 0);
  const double amount = 12.0;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA | IMP_DIREITA), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  // Lines wait in the driver's buffer; closing the receipt sends them all in a single request.
  EXPECT_EQ(simulator.timesRun('F', 213), 0u);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.timesRun('F', 213), 1u);
  EXPECT_EQ(simulator.openDocument(), 0);
  EXPECT_EQ(printedWith("COMPROVANTE CARTAO"), 1u);
  EXPECT_EQ(simulator.journalCount("FECHA VINCULADO"), 1u);

  // A management report, then a coupon cancelled whole.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("RELATORIO DO DIA"), IMP_FIMLINHA | IMP_TRACO), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.timesRun('F', 231), 1u);
  // The rule is as long as its text: 16 dashes for the 16 characters of RELATORIO DO DIA.
  EXPECT_EQ(printedWith("----------------"), 1u);

  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(rice), 0);
  double refunded = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), 0) << errorText();
  EXPECT_DOUBLE_EQ(refunded, 11.00);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);
  // The coupon is already cancelled, so a second cancellation must fail.
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), DRVRET_ERRO);

  // Cash out: the five amounts summed.
  FISCAL_SANGRIA out{};
  out.Valores[0] = 50.0;
  out.Valores[3] = 0.75;
  ASSERT_EQ(send(DrvFISCAL_Sangria, param(&out)), 0) << errorText();
  EXPECT_EQ(simulator.cashOut(), 5075);

  // Registers, rates, clock, daylight saving.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), (1000000 + 2200) / 100.0);
  EXPECT_DOUBLE_EQ(readRegister(2), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(16), 4);
  char serial[32] = {};
  readRegister(21, serial);
  EXPECT_STREQ(serial, "DA345001");
  char slot[4] = "0";
  EXPECT_DOUBLE_EQ(readRegister(9, slot), 0);
  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 18.0);
  REGTEMPO now{};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  EXPECT_EQ(now.date.year, clock.wall().year);
  // Argument 1 only asks: 3 means daylight saving is off, 2 that it is on. Argument 2 switches it
  // on.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);

  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.crz(), 5u);
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

TEST_F(DayTest, MessagesWithoutIo) {
  ASSERT_EQ(abre(), 0);
  // Counted after the opening, so that its own traffic does not blur the comparison.
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota), DRVRET_NAOSUPORTADO);
  EXPECT_EQ(send(DrvFISCAL_TotaisDia), 0);
  EXPECT_EQ(simulator.requests().size(), before);
  FISCAL_INFODRIVER info{};
  info.Tamanho = sizeof info;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  // Comparing with the mask itself demands every bit of it, where a test for non-zero would accept
  // just one.
  EXPECT_EQ(info.Capacidades & CAP_SUPRIMENTOSANGRIA, CAP_SUPRIMENTOSANGRIA);
  EXPECT_STREQ(info.Modelo, "Daruma FS600");
}

TEST_F(DayTest, CashOnlyCouponGivesReportForLinkedReceipt) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("PAO", "1", 1, 2.0, '0')), 0);
  HostSale sale(2.0, 0, {{0, 0, "", 2.0}}, {"A", "", "C", "D", "E", "F", "SETIMA"});
  ASSERT_EQ(close(sale), 0) << errorText();
  const std::string text = requestsOf('F', 210).front();
  // Six message lines fit and the seventh, SETIMA, is dropped. The empty second one still takes
  // its place as a blank line.
  EXPECT_EQ(text, "0A\r\n\r\nC\r\nD\r\nE\r\nF\r\n\xFF");
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 2), 0);
  // With no card payment to link to, the host's request for a linked receipt opens a management
  // report (document 4) instead.
  EXPECT_EQ(simulator.openDocument(), 4);
  EXPECT_EQ(simulator.timesRun('F', 212), 0u);
}

// The data of the settings, drawer, withdrawal and reduction requests as the
// printer must get them.
TEST_F(DayTest, RequestDataByteForByte) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(namePayment(1, "Cartão"), 1);
  ASSERT_EQ(namePayment(3, "vale refeicao longo"), 1);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // A two-digit slot and a name of exactly 15 columns, padded or cut. Modality 2 was never named,
  // so slot 03 gets no request.
  EXPECT_EQ(requestsOf('C', 203),
            (std::vector<std::string>{"02CARTAO         ", "04VALE REFEICAO L"}));
  EXPECT_EQ(requestsOf('C', 205), (std::vector<std::string>{"02COMPROVANTE    "}));
  EXPECT_EQ(requestsOf('F', 235).back(), "0");

  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);
  ASSERT_EQ(send(DrvFISCAL_Operador, param(""), param("")), 0);
  ASSERT_EQ(send(DrvFISCAL_Operador, param("123"), param("ANA MARIA DOS SANTOS")), 0);
  // Empty operator fields still send 20 blanks, and a long name is cut where number, space and
  // name reach 20 columns.
  EXPECT_EQ(requestsOf('C', 209),
            (std::vector<std::string>{"12 MARIA            ", std::string(20, ' '),
                                      "123 ANA MARIA DOS SA"}));

  FISCAL_SANGRIA withdrawal{};
  withdrawal.Valores[0] = 10.00;
  withdrawal.Valores[3] = 2.55;
  ASSERT_EQ(send(DrvFISCAL_Sangria, param(&withdrawal)), 0) << errorText();
  EXPECT_EQ(requestsOf('F', 227).back(), "00000001255\xFF");

  ASSERT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  std::size_t drawer = 0;
  for (const auto& r : simulator.requests()) {
    // The drawer request starts with ESC rather than FS, so it is picked out by lead byte, which
    // requestsOf does not compare.
    if (r.lead == 0x1B && r.letter == 'p') {
      ++drawer;
      EXPECT_EQ(r.data, "000");
    }
  }
  // Without this count the test would pass even if no drawer request had been sent, as the check
  // in the loop would never run.
  EXPECT_EQ(drawer, 1u);

  const auto wall = clock.wall();
  char day[24];
  std::snprintf(day, sizeof day, "%02u%02u%02u", wall.day, wall.month, wall.year % 100);
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  const std::string reduction = requestsOf('F', 234).back();
  // Twelve characters, the first six being the date as day, month and two-digit year; the other
  // six are not compared.
  ASSERT_EQ(reduction.size(), 12u);
  EXPECT_EQ(reduction.substr(0, 6), day);
}

}  // namespace
}  // namespace fs600drv
