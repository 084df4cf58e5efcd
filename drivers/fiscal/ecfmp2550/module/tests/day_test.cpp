// A whole fiscal day through DriverProc against the simulated Bematech.
#include <cstring>

#include "kx/testing/dialog_script.h"
#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

// Plays a shop's messages to the driver in the order a day brings them and compares the return
// values with what the simulator recorded and what devstat.ini holds. The long test carries one
// state from a closed day through coupons, a linked receipt, supply, withdrawal and register
// readings to the reduction, so its totals and counters build on the steps before them. The
// shorter tests start where the printer and devstat.ini disagree about the day, or open the driver
// twice, and check which state the driver ends up with.
class DayTest : public Mp2550Test {};

// ASSERT_ guards the steps later ones build on, such as opening or closing a coupon, and EXPECT_
// checks results, so one wrong figure does not hide those after it.
TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  // The day's opening: a reading X, the opening values in devstat.ini.
  const std::uint32_t cooBefore = simulator.coo();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("Aberto=1"), std::string::npos) << devstat();
  // The counter was read before AbreCaixa, because the stored opening number must be the one that
  // stood before the reading X.
  EXPECT_NE(devstat().find("NOrdemInicial=" + std::to_string(cooBefore)), std::string::npos);
  EXPECT_NE(devstat().find("GTInicial=10000.00"), std::string::npos) << devstat();
  EXPECT_NE(devstat().find("DataAbertura=17122026"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  // Names bound to host modalities.
  FISCAL_NOMEPAGAMENTO card{5, 0, "CARTAO"};
  // Success is 1 for this message, not 0. Modality 5, subtype 0 is now tied to the name CARTAO,
  // which decides the register of the card payment below.
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, param(&card)), 1);

  // A coupon: CPF, an item with its unit discount, a discount on an item,
  // one item cancelled, a coupon discount, a named and a mapped payment,
  // the footer.
  const std::string cpf = "12345678909";
  // The record holds a bare pointer into cpf, so the string has to outlive the AbreCupom call.
  FISCAL_CUPOM coupon{nullptr, nullptr, cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  HostItem rice("ARROZ TIPO 1", "7891000100103", 2, 5.50, '1');
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '2', 0.5);
  HostItem soap("..........SABAO", "55", 1, 3.00, 'F');
  rice.unit = "KG";
  rice.bind();
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  // requestsOf drops requests the printer did not run, so three entries stand for three registered
  // items in order of sale. The size is asserted because the checks below index the vector.
  const auto items = requestsOf(63);
  ASSERT_EQ(items.size(), 3u);
  // Tax, price (3 dec.), quantity (3 dec.), discount, surcharge, reserved,
  // unit, code, then the name, each field at its own width.
  EXPECT_EQ(items[0],
            "01"
            "000005500"
            "0002000"
            "0000000000"
            "0000000000" +
                std::string(22, '0') +
                "KG"
                "7891000100103" +
                std::string(1, '\0') + "ARROZ TIPO 1" + std::string(1, '\0'));
  // 1.5 x 8.00 = 12.00, less 0.5 x 1.5 = 0.75.
  EXPECT_EQ(items[1].substr(0, 28), "0200000800000015000000000075");
  // A tax letter fills both places of its field, F giving FF, while the digits 1 and 2 go out as
  // 01 and 02.
  EXPECT_EQ(items[2].substr(0, 2), "FF");
  // The name starts after 2 + 9 + 7 + 10 + 10 + 22 + 2 + 14 = 76 bytes, the 14 being the code with
  // its NUL. For this name led by dots, Produto is sent instead.
  EXPECT_EQ(items[2].substr(76), std::string("Produto\0", 8));
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);

  FISCAL_ITEM discount{};
  // Items are numbered from 1, so this is the rice. The discount is given in currency units and
  // reaches the journal in cents, 1.00 as 100.
  discount.NumItem = 1;
  discount.DescontoItem = 1.00;
  ASSERT_EQ(send(DrvFISCAL_DescontoItem, param(&discount)), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("DESCONTO ITEM 1 100"), 1u);
  double cancelled = 0;
  // No item number is passed: the last item sold, the soap, is cancelled, and its value comes back
  // through the pointer.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  // Rice is 2 x 5.50 = 11.00 less the 1.00 discount; beans are 12.00 less 0.75; the cancelled soap
  // no longer counts.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 10.00 + 11.25);

  // 21.25 less 0.25: 10.00 cash, 11.00 on the card.
  HostSale sale(21.00, 0.25, {{1, 0, "", 10.00}, {5, 0, "", 11.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  // Marks the coupon as one a receipt may be linked to. The NAOFISCAL_VINCULADO opening below
  // depends on it: with no such coupon before it, a plain report is opened instead.
  sale.header().Vinculado = 1;
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("TOTALIZA d 25"), 1u);
  // Nothing was bound to modality 1, and it lands on register 1. Modality 5 follows its bound name
  // to register 2, which the printer calls Cartao.
  EXPECT_EQ(simulator.journalCount("PAGTO 1 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 2 1100"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  // The digits handed over at the opening of the coupon are punctuated for print.
  EXPECT_EQ(printedWith("CNPJ/CPF: 123.456.789-09"), 1u);
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);

  // The card receipt linked to that coupon, on the first payment's name.
  ASSERT_EQ(send(DrvFISCAL_Supervisor, param("7"), param("JOANA")), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("VINCULADO Dinheiro"), 1u) << journal();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE"), IMP_FIMLINHA), 0);
  const double amount = 10.0;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_FALSE(simulator.nonFiscalOpen());
  EXPECT_EQ(printedWith("Loja: 001 Super.: 7 (JOANA)"), 1u);
  EXPECT_EQ(printedWith("COMPROVANTE"), 1u);
  // The value was passed as a pointer to a double and is printed with two decimals and a comma.
  EXPECT_EQ(printedWith("10,00"), 1u);

  // A coupon cancelled whole.
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(soap), 0);
  double refunded = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), 0) << errorText();
  EXPECT_DOUBLE_EQ(refunded, 3.00);
  EXPECT_FALSE(simulator.couponOpen());

  // Supply, withdrawal, a management report.
  const double supply = 50.0;
  ASSERT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), 0) << errorText();
  FISCAL_SANGRIA withdrawal{};
  // The entries of Valores are added into one withdrawal, 20.00 + 5.50 = 2550 cents; the slots
  // left at zero by the initialiser add nothing.
  withdrawal.Valores[0] = 20.0;
  withdrawal.Valores[3] = 5.5;
  ASSERT_EQ(send(DrvFISCAL_Sangria, param(&withdrawal)), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("SUPRIMENTO 5000"), 1u);
  EXPECT_EQ(simulator.journalCount("SANGRIA 2550"), 1u);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("TOTAL DO DIA"), IMP_FIMLINHA | IMP_CENTRALIZA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  // In the report, the word TOTAL is printed as T@TAL, so a search for the text as sent would find
  // nothing.
  EXPECT_EQ(printedWith("T@TAL DO DIA"), 1u);

  // Registers, names, rates, totalisers, clock.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 10000.00 + 21.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COOINICIAL), cooBefore);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CRZ), 10);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_NUMECF), 7);
  char serial[32] = {};
  readRegister(TIPOREG_NUMSERIE, serial);
  EXPECT_STREQ(serial, "BE050575600000012345");
  char date[32] = {};
  readRegister(TIPOREG_DATA, date);
  EXPECT_STREQ(date, "171226");
  char name[32] = {};
  EXPECT_EQ(send(DrvFISCAL_LeNomePagamento, 2, param(name)), 0);
  EXPECT_STREQ(name, "Cartao");
  // Two failures are told apart: -1 for a valid position without a name, -12 for one out of range.
  // The limits differ by table, as position 21 is out of range here but valid for totalisers
  // below.
  EXPECT_EQ(send(DrvFISCAL_LeNomePagamento, 4, param(name)), -1);
  EXPECT_EQ(send(DrvFISCAL_LeNomePagamento, 21, param(name)), -12);
  double rate = 0;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.00);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 17, param(&rate)), -12);
  // The rate is passed in hundredths of a percent, 2500 for 25.00, and takes position 4, the first
  // one free.
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 2500), 1);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 25.00);
  EXPECT_EQ(send(DrvFISCAL_DefineTotalizador, param("TROCO")), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_LeNomeTotalizador, 3, param(name)), 0);
  EXPECT_STREQ(name, "TROCO");
  EXPECT_EQ(send(DrvFISCAL_LeNomeTotalizador, 21, param(name)), -1);
  EXPECT_EQ(send(DrvFISCAL_LeNomeTotalizador, 51, param(name)), -12);
  std::uint8_t when[7] = {};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(when)), 1);
  // The year is two bytes, low byte first: 2026 is 0x07EA, so EA then 07. Month, day and hour
  // follow as one byte each.
  EXPECT_EQ(when[0] | when[1] << 8, 2026);
  EXPECT_EQ(when[2], 12);
  EXPECT_EQ(when[3], 17);
  EXPECT_EQ(when[4], 10);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);

  // The reduction closes the day.
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  // The reduction counter read 10 above, so this reduction is number 11.
  EXPECT_EQ(simulator.journalCount("REDUCAOZ 11"), 1u);
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_AbreCupom), -16);
  EXPECT_EQ(errorText(), "Erro Bematech 302: Caixa não está aberto");
  // Once reduced, the day cannot be opened again on the same date.
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa), -1);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// A reduction made elsewhere closes the day at the next opening.
TEST_F(OpenDayTest, ReductionElsewhereClosesTheDay) {
  // The reduction comes before abre(), while the fixture's devstat.ini still says Aberto=1. The
  // opening has to side with the printer and rewrite the file.
  simulator.reduceElsewhere();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos);
}

// Movement on the printer opens the day the driver thought closed.
class MovementTest : public Mp2550Test {
 protected:
  // The printer's day is open, but the base is Mp2550Test and not OpenDayTest, so the devstat.ini
  // that says Aberto=1 is not supplied. That mismatch is what the test needs.
  MovementTest() : Mp2550Test(OpenDay()) {}
};

TEST_F(MovementTest, MovementOpensTheDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_NE(devstat().find("Aberto=1"), std::string::npos);
}

// Two openings are held while the configuration is confirmed in the middle of a coupon. Neither
// the coupon nor the count of openings may be lost: the first Fecha leaves the port in use, and
// the second releases it, after which a sale fails.
TEST_F(OpenDayTest, ConfiguringMidDayKeepsTheOpenings) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  kx::testing::DialogScript script;
  script.on(1, [](kx::testing::ScriptedDialog& d) { d.click(kx::platform::kIdOk); });
  ASSERT_EQ(send(DrvFISCAL_Configura), 1);
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  EXPECT_EQ(sell(soap), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_EQ(sell(soap), 0) << "the port is held by the second opening";
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_NE(sell(soap), 0);
}

}  // namespace
}  // namespace mp2550drv
