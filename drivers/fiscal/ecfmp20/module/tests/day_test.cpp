// A whole fiscal day through DriverProc against the simulator's MP-20 dialect.
#include <cstring>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class DayTest : public Mp20Test {};

double DoubleAt(const std::uint8_t* record, std::size_t at) {
  double v = 0;
  std::memcpy(&v, record + at, sizeof v);
  return v;
}

TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(sent(70), 1u);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);

  // The opening programs the names of forms 2 to 6 and prints a reading X.
  const std::uint32_t cooBefore = simulator.coo();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText() << journal();
  const auto names = requestsOf(73);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], std::string("CARTAO          Mod 02          Mod 03          ") +
                          "Mod 04          COMPROVANTE     ");
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("Aberto=1"), std::string::npos) << devstat();
  EXPECT_NE(devstat().find("NOrdemInicial=" + std::to_string(cooBefore)), std::string::npos);
  EXPECT_NE(devstat().find("GTInicial=10000.00"), std::string::npos) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);

  // A coupon: items at their fixed widths, one cancelled, a discount, a card
  // payment, the cash difference, CPF and footer.
  const std::string cpf = "12345678909";
  FISCAL_CUPOM coupon{nullptr, nullptr, cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  HostItem rice("ARROZ TIPO 1", "7891000100103", 2, 5.50, '1');
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '2', 0.5);
  HostItem soap("..........SABAO", "55", 1, 3.00, 'F');
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText() << journal();
  const auto items = requestsOf(9);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "7891000100103" + std::string("ARROZ TIPO 1") + std::string(17, ' ') + "01" +
                          "0002000" + "00000550" + "0000");
  // 0.5 off per unit of 1.5 units: 0.75 in eight digits.
  EXPECT_EQ(items[1].substr(42),
            "02000150000000800"
            "00000075");
  EXPECT_EQ(items[2].substr(13, 29), "Produto" + std::string(22, ' '));
  EXPECT_EQ(items[2].substr(42, 2), "FF");
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);
  double cancelled = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 11.00 + 11.25);

  // 22.25 less 0.25; 10.00 on the card (form 2), the rest in cash.
  HostSale sale(22.00, 0.25, {{1, 0, "", 10.00}}, {"OBRIGADO"});
  sale.header().Vinculado = 1;
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("PAGTO 2 1000"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("PAGTO 1 1200"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  const auto ends = requestsOf(34);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], "CNPJ/CPF: 123.456.789-09\r\nOBRIGADO\r\n");

  // The linked receipt on the card.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("VINCULADO CARTAO"), 1u) << journal();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("VIA DO CLIENTE"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("FECHA NAOFISCAL"), 2u - 1u);

  // A coupon cancelled without items: one cent is sold first.
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  double left = -1;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&left)), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  const auto cent = requestsOf(9);
  ASSERT_EQ(cent.size(), 4u);
  EXPECT_EQ(cent[3].substr(0, 42), "0000009999999Cancelamento de Cupom        ");
  EXPECT_EQ(cent[3].substr(42),
            "II000100000000001"
            "0000");
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom), DRVRET_BLOQUEADO);

  // A non-fiscal receipt on its register, standing for the linked receipt.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("COMPROVANTE 03 1"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("VINCULADO COMPROVANTE"), 1u) << journal();
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();

  // Supply and withdrawal.
  const double supply = 50.00;
  ASSERT_EQ(send(DrvFISCAL_Suprimento, param(&supply)), 0) << errorText();
  FISCAL_SANGRIA withdrawal{};
  withdrawal.Valores[0] = 10;
  withdrawal.Valores[3] = 2.5;
  ASSERT_EQ(send(DrvFISCAL_Sangria, param(&withdrawal)), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("SUPRIMENTO 5000"), 1u) << journal();
  EXPECT_EQ(simulator.journalCount("SANGRIA 1250"), 1u) << journal();

  // The day totals: the rates' sales and their tax.
  std::uint8_t totals[394];
  std::memset(totals, 0xEE, sizeof totals);
  ASSERT_EQ(send(DrvFISCAL_TotaisDia, param(totals)), 0) << errorText();
  std::int32_t one = 0;
  std::memcpy(&one, totals, 4);
  EXPECT_EQ(one, 1);
  EXPECT_DOUBLE_EQ(DoubleAt(totals, 4), 10000.00);
  EXPECT_DOUBLE_EQ(DoubleAt(totals, 30), 11.00);  // rate 1: rice
  EXPECT_DOUBLE_EQ(DoubleAt(totals, 38), 11.25);  // rate 2: beans
  EXPECT_DOUBLE_EQ(DoubleAt(totals, 230), 1.98);  // 18 % of 11.00
  EXPECT_DOUBLE_EQ(DoubleAt(totals, 238), 1.35);  // 12 % of 11.25
  EXPECT_EQ(totals[160], 0);
  std::uint16_t year = 0;
  std::memcpy(&year, totals + 390, 2);
  EXPECT_EQ(year, 2026);

  // The reduction closes the day.
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText() << journal();
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 1u);
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

TEST_F(DayTest, FrameOfACommandWithoutParameters) {
  // The status request as it goes on the wire: ESC 19 and its sum.
  ASSERT_EQ(abre(), 0);
  const auto& requests = simulator.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().command, 70u);
  EXPECT_TRUE(requests.front().params.empty());
}

class CheckedDayTest : public OpenDayTest {};

// A day reduced elsewhere after it was opened, with the grand total grown,
// is closed by the next opening's check; a closed day is never opened by it.
TEST_F(CheckedDayTest, DayCheckClosesADayReducedElsewhere) {
  simulator.reduceElsewhere();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
}

// With ForcaAbertura the check still records a day reduced elsewhere as
// closed in the file, but the driver goes on with the day open.
class ForcedDayTest : public OpenDayTest {
 protected:
  std::string setupIni() const override { return OpenDayTest::setupIni() + "ForcaAbertura=1\r\n"; }
};

TEST_F(ForcedDayTest, DayCheckWritesTheClosedDayButKeepsItOpen) {
  simulator.reduceElsewhere();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_NE(devstat().find("Aberto=0"), std::string::npos) << devstat();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
}

}  // namespace
}  // namespace mp20drv
