// A whole fiscal day through DriverProc against the simulated Epson FB.
#include <cstring>

#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using Fields = std::vector<std::string>;

// Adds nothing to the fixture, so these tests start with the day closed, as the first Estado of
// WholeDay shows. The tests further down that need a running day derive from OpenDayTest instead.
class DayTest : public TmFbTest {};

// One long test on purpose-ordered blocks: each leaves journal lines and totals that later blocks
// count, so moving, adding or dropping a sale changes the register checks near the end.
TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);

  // Daylight saving while the day is closed.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  // This call switches daylight saving on. The same argument 1 answers 3 before it and 2 after it,
  // so the answer depends on the state in which the call finds the printer.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  EXPECT_TRUE(simulator.daylight());
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 0), 1);

  // A new rate, answered from the table read once.
  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0) << errorText();
  EXPECT_DOUBLE_EQ(rate, 12.00);
  ASSERT_EQ(send(DrvFISCAL_DefineAliquota, 2500), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("ALIQUOTA T04 2500"), 1u);
  // Entry 4 still answers 0 although the printer has just taken T04: the table was read by the
  // LeAliquota call above, before the rate was defined, and defining one does not refresh it.
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0);
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 21, param(&rate)), DRVRET_PARAMETRO);

  // The opening defines the cash method and opens a management report.
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 1), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  // The last character is the digit zero, not the letter O. A check written with the letter would
  // fail.
  EXPECT_EQ(simulator.methodName(1), "DINHEIR0");
  EXPECT_EQ(simulator.journalCount("GERENCIAL"), 1u);
  ASSERT_EQ(printText("ABERTURA"), 0);
  // Opening the day with argument 1 leaves the report open for the host's text, so the host has to
  // end it here before the day's sales begin.
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa), DRVRET_BLOQUEADO);

  // A coupon: salesperson and consumer with a long address, an EAN item, an
  // item discount, a cancellation, a subtotal discount, two payments mapped
  // off, messages.
  const std::string address(75, 'A');
  const std::string cpf = "12345678909", name = "José da Silva", seller = "JOAO";
  // The prefix has 31 characters and the tail 75, 106 in all. The consumer request takes
  // characters 0 to 39 and 40 to 79 in two fields, and the last 26 appear in neither.
  const std::string fullAddress = "Rua das Flores, 100 - Centro - " + address;
  // The record holds bare pointers into these strings, so they must stay alive while the driver
  // reads it. Passing c_str() of a temporary here would leave it dangling.
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), cpf.c_str(), name.c_str(), fullAddress.c_str()};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  HostItem rice("ARROZ", "123", 2, 5.50, '1');
  rice.ean = "7891234567895";
  rice.bind();
  // The last argument is a discount per unit: 1.5 units at 0.50 give 0.75, which is the
  // 00000000075 checked below. The line itself is worth 1.5 * 8.00 = 12.00.
  HostItem beans("FEIJAO TOTAL", "456", 1.5, 8.00, '2', 0.50);
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  double cancelled = 0;
  // Cancels the item sold last and hands its value back through the pointer. A second call is
  // refused rather than moving on to the item before it, and the item count stays 3 because a
  // cancelled item keeps its number.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0) << errorText();
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  EXPECT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), DRVRET_BLOQUEADO);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 3);

  const auto items = requestsOf(0x0A02);
  ASSERT_EQ(items.size(), 3u);
  // Quantities go in thousandths and prices in cents, both padded with zeros: 2 becomes 0002000
  // and 5.50 becomes 00000550. The code sent is still 123 although the item also has an EAN.
  EXPECT_EQ(items[0], (Fields{"123", "ARROZ", "0002000", "UN", "00000550", "T01"}));
  // The driver alters the word TOTAL inside a description before sending it, so the field differs
  // from the host's text.
  EXPECT_EQ(items[1][1], "FEIJAO T@TAL");
  EXPECT_EQ(items[1][5], "T02");
  EXPECT_EQ(items[2][5], "F");
  EXPECT_EQ(requestsOf(0x0A04, 4), (std::vector<Fields>{{"00000000075"}}));
  EXPECT_EQ(journal().find("ITEM 2 456 1200") != std::string::npos, true) << journal();

  // 11.00 + 12.00 - 0.75 = 22.25; less a 0.25 discount: 22.00.
  HostSale sale(22.00, 0.25, {{5, 0, "", 10.00}, {3, 0, "VISA", 12.00}},
                {"OBRIGADO", "VOLTE SEMPRE"});
  // One call gives the discount, takes both payments, sends the messages and closes the coupon.
  // With the mapping off a payment goes on modality + 1: 5 on method 6 and 3 on method 4.
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  EXPECT_FALSE(simulator.couponOpen());
  EXPECT_EQ(simulator.journalCount("DESCONTO 25"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 6 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 4 1200"), 1u);
  // Index 1 is the second payment: 12.00 as 13 digits of cents. The text VISA given by the host
  // does not reach the printer, as the last two fields are empty.
  EXPECT_EQ(requestsOf(0x0A05)[1], (Fields{"4", "0000000001200", "", ""}));
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  const auto message = requestsOf(0x0A22);
  ASSERT_EQ(message.size(), 1u);
  // The driver adds its own line with the salesperson after the host's two messages. The request
  // has eight places, and the unused ones go out empty.
  EXPECT_EQ(message[0],
            (Fields{"OBRIGADO", "VOLTE SEMPRE", "LJ:001 VEND:JOAO", "", "", "", "", ""}));
  const auto consumer = requestsOf(0x0A20, 2);
  ASSERT_EQ(consumer.size(), 1u);
  EXPECT_EQ(consumer[0][0], cpf);
  EXPECT_EQ(consumer[0][1], name);
  EXPECT_EQ(consumer[0][2], fullAddress.substr(0, 40));
  EXPECT_EQ(consumer[0][3], fullAddress.substr(40, 40));

  // Method 6 allows linked receipts: the receipt goes on it.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO), 0) << errorText();
  // The amount is that of the one payment the receipt belongs to, 10.00, and not the 22.00 of the
  // whole coupon.
  EXPECT_EQ(requestsOf(0x0E30), (std::vector<Fields>{{"6", "0000000001000", "1", "0"}}));
  ASSERT_EQ(printText("COMPROVANTE"), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("VINCULADO"), 1u);
  EXPECT_EQ(printedWith("COMPROVANTE"), 1u);

  // A coupon cancelled whole.
  ASSERT_EQ(openCoupon(), 0) << errorText();
  ASSERT_EQ(sell(rice), 0);
  double total = 0;
  // The value handed back is the total of the coupon cancelled, here the rice alone at 2 * 5.50 =
  // 11.00.
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&total)), 0) << errorText();
  EXPECT_DOUBLE_EQ(total, 11.00);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);
  EXPECT_EQ(send(DrvFISCAL_CancelaCupom, param(&total)), DRVRET_BLOQUEADO);

  // A receipt of payment.
  ASSERT_EQ(send(DrvFISCAL_AbreRecebimento), 0) << errorText();
  const double amount = 50.00;
  // The amount has to be sent between opening the receipt and closing it. The close then pays with
  // modality 0, which lands on method 1.
  ASSERT_EQ(send(DrvFISCAL_ValorRecebimento, param(&amount)), 0) << errorText();
  HostSale receipt(50.00, 0, {{0, 0, "", 50.00}});
  ASSERT_EQ(send(DrvFISCAL_FechaRecebimento, param(receipt.record())), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("VALOR RECEBIMENTO 00000005000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO 1 5000"), 1u);

  // Registers.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_GT), 22.00);
  // The cancelled soap, 3.00, and the cancelled coupon, 11.00. Neither is in the grand total
  // above, nor is the 50.00 receipt of payment.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_CANCELAMENTOS), 14.00);
  // The item discount of 0.75 plus the subtotal discount of 0.25.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_DESCONTOS), 1.00);
  EXPECT_EQ(readRegister(TIPOREG_COO), simulator.coo());
  EXPECT_EQ(readRegister(TIPOREG_CRZ), simulator.crz());
  EXPECT_EQ(readRegister(TIPOREG_NUMECF), 7);
  EXPECT_EQ(readRegister(TIPOREG_COLUNAS), 48);
  char code[2] = "1";
  // The rice of the paid coupon; the same item in the cancelled coupon no longer counts. Code F
  // gives zero because its one item, the soap, was cancelled.
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALALIQUOTA, code), 11.00);
  code[0] = 'F';
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALALIQUOTA, code), 0.00);
  char serial[21];
  // Filled with a visible character so that the comparison below passes only if the driver writes
  // the closing NUL itself.
  std::memset(serial, 'x', sizeof serial);
  EXPECT_EQ(readRegister(TIPOREG_NUMSERIE, serial), 0);
  EXPECT_STREQ(serial, "EP0000123456");

  // Clock, drawer, readings, fiscal memory.
  REGTEMPO when{};
  // Success is 1 for this function, not the 0 most of the calls above answer.
  ASSERT_EQ(send(DrvFISCAL_LeDataHora, param(&when)), 1);
  EXPECT_EQ(when.date.year, 2026);
  EXPECT_EQ(when.date.month, 12);
  EXPECT_EQ(when.date.day, 17);
  EXPECT_EQ(when.time.hour, 10);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(simulator.journalCount("GAVETA"), 1u);
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 2u);
  // The host gives the first date as year, month, day and no last date. The driver turns the order
  // round and ends the range at the current day, 17122026.
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), 0), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("LEITURAMF 01122026 17122026"), 1u);

  // The reduction closes the day.
  const std::uint32_t crz = simulator.crz();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.crz(), crz + 1);
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ), DRVRET_BLOQUEADO);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// Runs without opening the driver first. The record is packed: size in bytes 0 to 1, name from 2,
// capabilities from 23, four 16-bit values from 27, ending at 35. The numbers sit at odd offsets,
// hence memcpy instead of a cast.
TEST_F(DayTest, DriverInformation) {
  unsigned char info[40];
  std::memset(info, 0xEE, sizeof info);
  const std::uint16_t size = 35;
  std::memcpy(info, &size, sizeof size);
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(info)), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(info + 2), "Epson FB");
  std::uint32_t caps = 0;
  std::memcpy(&caps, info + 23, sizeof caps);
  EXPECT_EQ(caps, 0x0121D103u | CAP_GAVETA);
  std::uint16_t p[4];
  std::memcpy(p, info + 27, sizeof p);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 500);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(p[3], 3);
  // The first byte past the stated size of 35 must keep its filler, or the driver wrote beyond the
  // host's record.
  EXPECT_EQ(info[35], 0xEE);
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque), DRVRET_TIMEOUT);
}

TEST_F(OpenDayTest, ReductionDueAndPaperAndIntervention) {
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  simulator.setDateOffsetDays(1);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
  // The date is still a day ahead here, so the answer 0 also shows that a printer error takes
  // precedence over a reduction that is due.
  simulator.setPrinterError(true);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 0);
  simulator.setPrinterError(false);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  // The paper is checked before anything is sent to print, so the refusal leaves no reading in the
  // journal.
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 0u);
  simulator.setPaperOut(false);
  simulator.setIntervention(true);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_INTERVENCAO);
}

// Opens are counted: the second adds to the count without talking to the printer, and the port
// closes when the count is back at zero.
TEST_F(OpenDayTest, SecondOpenSendsNothingAndOnlyTheLastCloseClosesThePort) {
  ASSERT_EQ(abre(), 0);
  const std::size_t sent = simulator.requests().size();
  EXPECT_EQ(abre(), 0);
  EXPECT_EQ(simulator.requests().size(), sent);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(OpenDayTest, ManagementReportCancelsALeftoverDocumentFirst) {
  ASSERT_EQ(abre(), 0);
  // Kind 3 opens a management report too, which is why the count reaches 2 once the second one is
  // open.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 3), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CANCELA NAOFISCAL"), 0u);
  // A report left open: kind 1 cancels it before it opens its own.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_EQ(simulator.journalCount("CANCELA NAOFISCAL"), 1u);
  EXPECT_EQ(simulator.journalCount("GERENCIAL"), 2u);
  // Nothing printed: the close still prints one blank line.
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  const auto lines = requestsOf(0x0E02);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], (Fields{" "}));
}

// The tax character the host gives, and the code expected in the sixth field of the item request.
struct TaxCase {
  char aliquota;
  const char* sent;
};

class TaxCodeTest : public OpenDayTest, public ::testing::WithParamInterface<TaxCase> {};

TEST_P(TaxCodeTest, SellsOnTheCodeOfItsEntry) {
  ASSERT_EQ(abre(), 0);
  double rate = 0;
  // Loads the rate table. Without this read the digit entries would go out as Ta, as
  // BeforeAnyTableReadTheRatesSendTa shows.
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ITEM", "1", 1, 1.00, GetParam().aliquota);
  // The answer is left unchecked: what matters is the request as it went out, whether or not the
  // printer takes the item.
  sell(item);
  ASSERT_FALSE(simulator.requests().empty());
  const auto& last = simulator.requests().back();
  ASSERT_EQ(last.command, 0x0A02u);
  EXPECT_EQ(last.fields.at(5), GetParam().sent);
}

// 0 and 1 both mean the first entry, and a character with no meaning of its own, such as Z or a
// blank, falls back to N.
INSTANTIATE_TEST_SUITE_P(Codes, TaxCodeTest,
                         ::testing::Values(TaxCase{'0', "T01"}, TaxCase{'1', "T01"},
                                           TaxCase{'3', "T03"}, TaxCase{'5', "Ta"},
                                           TaxCase{'F', "F"}, TaxCase{'I', "I"}, TaxCase{'N', "N"},
                                           TaxCase{'Z', "N"}, TaxCase{' ', "N"}));

TEST_F(OpenDayTest, BeforeAnyTableReadTheRatesSendTa) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  HostItem item("ITEM", "1", 1, 1.00, '1');
  EXPECT_EQ(sell(item), 0);
  EXPECT_EQ(simulator.requests().back().fields.at(5), "Ta");
}

TEST_F(OpenDayTest, ARefusedItemShowsThePrintersText) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  // The fault strikes the first item sale from here on, and 0x0521 is the error code the printer
  // answers. A code the driver has no text for, as in the second half, is shown in hexadecimal.
  simulator.inject({sim::FaultKind::kError, 0x0A02, 1, 1, 0x0521, 0});
  HostItem item("ITEM", "1", 1, 1.00, '1');
  EXPECT_EQ(sell(item), DRVRET_ERRO);
  // The printer's text, a blank, and the driver's own text (none for a refusal).
  EXPECT_EQ(errorText(), "Alíquota não cadastrada ");
  simulator.inject({sim::FaultKind::kError, 0x0A02, 1, 1, 0x0A2C, 0});
  EXPECT_EQ(sell(item), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro indeterminado 0A2C ");
}

}  // namespace
}  // namespace tmfbdrv
