// A whole fiscal day through DriverProc against the simulated Sweda.
#include <cstring>

#include "st100_fixture.h"

namespace st100drv {
namespace {

// Runs the driver's host commands through send() on a simulated printer and checks what each one
// leaves behind. A command is judged by its return code, by the fields requestsOf() shows were
// sent under a printer command number, by the simulator's journal, and by the day state in
// devstat. Every test calls abre() first, and a sale needs an open coupon before sell() and
// close(). The simulator keeps its counters and totals within a test, so later expectations build
// on earlier steps.
class DayTest : public St100Test {};

// One long test on purpose: the registers read near the end add up what the coupon, its discounts
// and the cancelled item left. Reordering or dropping a sale changes those later figures. ASSERT
// stands on most steps the rest depends on, EXPECT on plain observations.
TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  // Opening the day prints one X reading by itself, which is why the explicit LeituraX further
  // down expects a count of 2.
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
  EXPECT_NE(devstat().find("NOrdemInicial=101"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);

  // A coupon: consumer and salesperson, EAN item with a second line, a
  // discount on an item, one item cancelled, a coupon discount and two
  // payments.
  const std::string cpf = "12345678909";
  FISCAL_CUPOM coupon{nullptr, "JOSE", cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_VENDAEMANDAMENTO);
  HostItem rice("ARROZ TIPO 1 TOTAL", "100103", 2, 5.50, '0');
  rice.record.PercentualAliquota = 18;
  const std::string second = "PACOTE 5 KG";
  rice.record.Complemento = second.c_str();
  // The last argument is a discount per unit: 0.5 on a quantity of 1.5 reaches the printer as
  // 0,75, leaving 12.00 - 0.75 = 11.25 for this item.
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '3', 0.5);
  beans.record.PercentualAliquota = 7;
  HostItem soap("SABAO", "55", 1, 3.00, 'X');
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);
  double cancelled = 0;
  // The command names no item: it takes the last one sold, so request 05 carries item number 3 and
  // the soap's 3.00 comes back through the pointer.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  const auto items = requestsOf(2);
  ASSERT_EQ(items.size(), 3u);
  // Quantities go out with three decimals and prices with two, both with a comma. The word TOTAL
  // inside an item's name leaves as T@TAL, and the Complemento follows the name after a CR LF
  // within the same field.
  EXPECT_EQ(items[0], "2,000|100103|5,50|UN|T18,00%|ARROZ TIPO 1 T@TAL\r\nPACOTE 5 KG");
  EXPECT_EQ(items[1], "1,500|123|8,00|UN|T7,00%|FEIJAO");
  EXPECT_EQ(items[2], "1,000|55|3,00|UN|N1|SABAO");
  EXPECT_EQ(requestsOf(4), std::vector<std::string>{"0,75"});
  EXPECT_EQ(requestsOf(5), std::vector<std::string>{"3"});
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 11.00 + 11.25);

  // The figures must agree with the printer's total: 22.25 less the 0.25 discount is 22.00, paid
  // as 10.00 + 12.00. Modality 0 becomes payment method 1 and modality 2 becomes method 3, with
  // the journal counting in cents.
  HostSale sale(22.00, 0.25, {{0, 0, "", 10.00}, {2, 0, "", 12.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(requestsOf(55), std::vector<std::string>{"0,25"});
  EXPECT_EQ(simulator.journalCount("PAGTO 1 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 3 1200"), 1u);
  EXPECT_EQ(simulator.journalCount("CONSUMIDOR 12345678909"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM 102 2200"), 1u);
  // Each message is centred in 56 columns: (56 - 8) / 2 = 24 spaces before OBRIGADO and (56 - 12)
  // / 2 = 22 before VOLTE SEMPRE. The last line joins the coupon's salesperson JOSE with operator
  // 12, set before the coupon was opened.
  const std::string closing = requestsOf(7).back();
  EXPECT_EQ(closing, std::string(24, ' ') + "OBRIGADO\r\n" + std::string(22, ' ') +
                         "VOLTE SEMPRE\r\nLJ:001 VEND:JOSE OP:12");
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);

  // A receipt of payment.
  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0) << errorText();
  const double received = 50.0;
  ASSERT_EQ(send(DrvFISCAL_ValorRecebimento, param(&received)), 0) << errorText();
  HostSale receipt(50.0, 0, {{0, 0, "", 50.0}});
  ASSERT_EQ(send(DrvFISCAL_FechaRecebimento, param(receipt.record())), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("VALOR RECEBIMENTO 5000"), 1u);
  EXPECT_FALSE(simulator.documentOpen());

  // A management report: texts reach the printer as they are, 56 columns.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("TOTAL DO DIA"), IMP_FIMLINHA | IMP_CENTRALIZA), 0);
  const double amount = 10.5;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(requestsOf(43), std::vector<std::string>{"RELATORIO"});
  const auto lines = requestsOf(25);
  // One request for the text, one for the value and one for each of the two lines advanced. Unlike
  // an item's name, the word TOTAL stays unchanged here.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(22, ' ') + "TOTAL DO DIA\r\n");
  EXPECT_EQ(lines[1], "        10,50\r\n");
  EXPECT_EQ(lines[2], "\r\n");

  // Readings, drawer, registers, rates, clock, cheque.
  EXPECT_EQ(send(DrvFISCAL_LeituraX), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 2u);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 0);
  EXPECT_EQ(simulator.journalCount("GAVETA"), 1u);
  simulator.setDrawerOpen(true);
  // Argument 0 made the drawer entry in the journal; argument 1 asks for the state and answers 1
  // while the drawer is open.
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 1);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COO), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COOINICIAL), 101);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CRZ), 4);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), simulator.grandTotal() / 100.0);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GTINICIAL), 1234.56);
  // 0.75 from the item plus 0.25 from the coupon.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_DESCONTOS), 1.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CANCELAMENTOS), 3.00);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_NUMECF), 7);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COLUNAS), 56);
  char code[4] = "1";
  // The buffer holds the number of the rate to read. Rate 1 is 18%, so the total is the rice's 2 *
  // 5.50, with no part of the coupon discount taken off.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALALIQUOTA, code), 11.00);
  char serial[32] = {};
  readRegister(TIPOREG_NUMSERIE, serial);
  EXPECT_STREQ(serial, "SW0000012345");
  double rate = -1;
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 18.0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 3, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 7.0);
  // Rate 16 has to answer 0.0 without asking the printer, so the request count is taken first and
  // must not move. Number 21 is refused as a bad parameter.
  const auto reads = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 16, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0.0);
  EXPECT_EQ(simulator.requests().size(), reads);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 21, param(&rate)), DRVRET_PARAMETRO);
  REGTEMPO now{};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  EXPECT_GE(now.date.year, 2000);
  // Zeroed because the fields left unset must go out empty: they are the bare separators at the
  // end of the request.
  FISCAL_CHEQUE cheque{};
  cheque.Banco = 341;
  cheque.Valor = 99.90;
  std::strcpy(cheque.Favorecido, "FULANO");
  std::strcpy(cheque.Cidade, "SAO PAULO");
  std::strcpy(cheque.MoedaSingular, "REAL");
  std::strcpy(cheque.MoedaPlural, "REAIS");
  cheque.Dia = 5;
  cheque.Mes = 3;
  cheque.Ano = 2026;
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque), DRVRET_NAOPRONTO);
  ASSERT_EQ(send(DrvFISCAL_ImprimeCheque, param(&cheque)), 0) << errorText();
  EXPECT_EQ(requestsOf(14).back(), "341|99,90|REAL|REAIS|FULANO|SAO PAULO|05/03/2026|S|N|||");
  // The cheque is done when the driver answers.
  EXPECT_EQ(readRegister(23), 0);

  // Fiscal memory reading and the reduction.
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("20260101"), param("20261231")), 0);
  EXPECT_EQ(requestsOf(18).back(), "01/01/2026|31/12/2026|C");
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  // The reduction counter read 4 before, so this one is number 5. A second reduction on the closed
  // day is blocked.
  EXPECT_EQ(simulator.journalCount("REDUCAOZ 5"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ), DRVRET_BLOQUEADO);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
}

TEST_F(DayTest, ErrorTextNamesThePrinterCode) {
  ASSERT_EQ(abre(), 0);
  // The injected values are the fault, the printer command it hits, the first occurrence hit, how
  // many are hit, and the code answered: here the next command 01 is refused once with 60.
  simulator.inject({sim::FaultKind::kCode, 1, 1, 1, 60});
  EXPECT_EQ(openCoupon(), DRVRET_ERRO);
  // The accents are single Latin-1 bytes written as escapes. A hex escape takes in every hex digit
  // after it, so a letter from a to f placed right behind one would change the byte.
  EXPECT_EQ(errorText(),
            "Erro Sweda 60: \xC9 necess\xE1ria a emiss\xE3o do documento de Redu\xE7\xE3o Z!");
  simulator.inject({sim::FaultKind::kCode, 1, 1, 1, 99});
  EXPECT_EQ(openCoupon(), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Sweda 99: Erro indeterminado");
}

TEST_F(DayTest, TaxCodesAndEan) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  struct Case {
    char tax;
    double percent;
    const char* sent;
  } cases[] = {{'3', 7, "T7,00%"}, {'>', 25, "T25,00%"}, {'F', 0, "F1"},
               {'I', 0, "I1"},     {'N', 0, "N1"},       {'X', 0, "N1"}};
  // All six sales share one coupon, so back() picks the request just sent. Digits and '>' send the
  // percentage, while letters send a fixed code, X the same one as N. The bars around the expected
  // text make it match a whole field.
  for (const Case& c : cases) {
    HostItem item("ITEM", "9", 1, 1.00, c.tax);
    item.record.PercentualAliquota = c.percent;
    ASSERT_EQ(sell(item), 0) << c.tax;
    const std::string sent = requestsOf(2).back();
    EXPECT_NE(sent.find(std::string("|") + c.sent + "|"), std::string::npos) << sent;
  }
}

// A host text never adds a field to the request nor ends its frame.
TEST_F(DayTest, HostTextsStayInTheirField) {
  ASSERT_EQ(abre(), 0);
  FISCAL_CUPOM coupon{nullptr, nullptr, "123|9", nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0);
  // Each '|' and the 0x03 byte become one space. Left alone, the bar in the code 7|0,01 would put
  // 0,01 where the price belongs.
  HostItem item("ARROZ|0,01\x03X", "7|0,01", 1, 5.00, 'F');
  ASSERT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(requestsOf(2).back(), "1,000|7 0,01|5,00|UN|F1|ARROZ 0,01 X");
  HostSale sale(5.00, 0, {{0, 0, "", 5.00}}, {"VOLTE|SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CONSUMIDOR 123 9"), 1u);
  EXPECT_NE(requestsOf(7).back().find("VOLTE SEMPRE"), std::string::npos);
}

TEST_F(DayTest, SecondAbreOnlyCountsAndLastFechaCloses) {
  ASSERT_EQ(abre(), 0);
  // The bytes on the wire are compared around the second abre(), which must send nothing. Two
  // opens then need two DrvFISCAL_Fecha before the port closes.
  const auto before = com1.wire().size();
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(com1.wire().size(), before);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(DayTest, DayClosedByAReductionElsewhere) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
  // The day ends here without DrvFISCAL_ReducaoZ, so the driver must notice a change it did not
  // make. HorarioVerao with argument 0 goes from 0 to 1 with it.
  simulator.reduceElsewhere();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);
}

TEST_F(DayTest, DaylightSavingSwitches) {
  ASSERT_EQ(abre(), 0);
  // Argument 1 asks for the state, 3 for off and 2 for on; argument 2 toggles it, so the same call
  // switches daylight saving on and later off.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_FALSE(simulator.daylight());
}

TEST_F(DayTest, TotalsOutOfStepKeepTheCouponOpen) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("A", "1", 1, 2.00, 'F')), 0);
  // The coupon holds 2.00 and the host claims 2.10. The mismatch has to be caught before the first
  // payment is sent, hence no PAGTO in the journal and a coupon still open.
  HostSale sale(2.10, 0, {{0, 0, "", 2.10}});
  EXPECT_EQ(close(sale), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Sweda 10003: Falha de sincronismo de opera\xE7\xE3o");
  EXPECT_TRUE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("PAGTO"), 0u);
}

// A day resumed after the module was loaded again: the day state is read
// back from devstat.ini.
TEST_F(DayTest, DayResumedAfterReload) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // finish() comes before the host is dropped and loaded anew, while the simulator lives on with
  // its day open. No second AbreCaixa follows, so the initial 101 cannot come from the module's
  // memory.
  host->finish();
  host.reset();
  load();
  ASSERT_EQ(abre(), 0);
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_COOINICIAL), 101);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("A", "1", 1, 2.00, 'F')), 0);
  HostSale sale(2.00, 0, {{0, 0, "", 2.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
}

// After a read's data frame, the 150 ms window bounds the start of the
// final frame only: a final frame that starts in time is taken whole
// however slowly its bytes come, and the read is not sent again.
TEST_F(DayTest, AFinalFrameThatStartsInTimeIsTakenHoweverSlowItsBody) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Counted from here because opening may already have run command 34. A resend would show as
  // before + 2.
  const unsigned before = simulator.timesRun(34);
  simulator.inject({sim::FaultKind::kSlowFinal, 34, 1, 1, 0, 20});
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  EXPECT_EQ(simulator.timesRun(34), before + 1);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // The first injection covered a single occurrence, so the open day needs its own.
  simulator.inject({sim::FaultKind::kSlowFinal, 34, 1, 1, 0, 20});
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
}

}  // namespace
}  // namespace st100drv
