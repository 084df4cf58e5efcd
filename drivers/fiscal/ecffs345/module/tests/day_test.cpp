// A whole fiscal day through DriverProc against the simulated FS-345.
#include <cstring>

#include "fs345_fixture.h"

namespace fs345drv {
namespace {

// Drives the driver through its message interface against a simulated printer and checks both
// sides: what the host is answered, and what the printer received and registered. One long test
// follows a day from opening to reduction, each step building on the totals and numbers left by
// the earlier ones. Smaller tests fix the bytes of printed lines, the information record, item
// arithmetic and messages that answer zero. Two further fixtures start from a saved day file with
// an initial total and from a printer the driver must refuse.
class DayTest : public Fs345Test {};

TEST_F(DayTest, WholeDay) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Estado answers 3 while the day is closed and 0 once it is open, as the check after the opening
  // shows.
  EXPECT_EQ(send(DrvFISCAL_Estado), 3);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 0);

  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
  EXPECT_EQ(simulator.journalCount("LEITURAX"), 1u);
  EXPECT_NE(devstat().find("TerminalAberto=1"), std::string::npos);
  // The driver read this counter from the printer at the opening; the reduction later takes it to
  // 5.
  EXPECT_NE(devstat().find("NReducoes=4"), std::string::npos);
  EXPECT_EQ(send(DrvFISCAL_Estado), 0);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);

  ASSERT_EQ(send(DrvFISCAL_Operador, param("12"), param("MARIA")), 0);
  // The line is always 21 bytes: nine of "O12 MARIA" and twelve blanks.
  EXPECT_EQ(simulator.operatorLine(), "O12 MARIA" + std::string(12, ' '));

  // A coupon: CPF and salesperson, three items, one cancelled, a discount
  // and two payments.
  const std::string cpf = "12345678909", seller = "JOAO";
  FISCAL_CUPOM coupon{nullptr, seller.c_str(), cpf.c_str(), nullptr, nullptr};
  ASSERT_EQ(send(DrvFISCAL_AbreCupom, param(&coupon)), 0) << errorText();
  // The items come to 11.00, 12.00 and 3.00; without the soap 23.00 remain, and the discount of
  // 1.00 leaves the 22.00 paid below.
  HostItem rice("ARROZ", "7891000100103", 2, 5.50, '1');
  HostItem beans("FEIJAO", "123", 1.5, 8.00, '2');
  HostItem soap("SABAO", "55", 1, 3.00, 'F');
  ASSERT_EQ(sell(rice), 0) << errorText();
  ASSERT_EQ(sell(beans), 0) << errorText();
  ASSERT_EQ(sell(soap), 0) << errorText();
  double cancelled = 0;
  // The message takes no item number: the last item sold goes, and its value comes back.
  ASSERT_EQ(send(DrvFISCAL_CancelaItem, param(&cancelled)), 0);
  EXPECT_DOUBLE_EQ(cancelled, 3.00);
  const auto items = requestsOf(223);
  ASSERT_EQ(items.size(), 3u);
  // Quantity 2 travels as 2000 and the price 5.50 as 00005500, both in thousandths; rate code '1'
  // became the letter A.
  EXPECT_EQ(items[0].substr(0, 40),
            "TA7891000100103000000000002000"
            "00005500UN");
  EXPECT_EQ(items[1].substr(0, 2), "TB");
  EXPECT_EQ(items[2].substr(0, 2), "F ");
  EXPECT_EQ(static_cast<unsigned char>(items[0].back()), 0xFF);

  // The payments of 10.00 and 12.00 cover the total exactly, so no change is due.
  HostSale sale(22.00, 1.00, {{1, 0, "", 10.00}, {2, 0, "", 12.00}}, {"OBRIGADO", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << [&] {
    std::string j;
    for (const auto& e : simulator.journal()) j += e + "|";
    return j;
  }();
  EXPECT_EQ(simulator.doc(), sim::Doc::kNone);
  // Payment forms 1 and 2 reach the printer as letters B and C, with the amounts in cents.
  EXPECT_EQ(simulator.journalCount("PAGTO B 1000"), 1u);
  EXPECT_EQ(simulator.journalCount("PAGTO C 1200"), 1u);
  EXPECT_EQ(simulator.journalCount("CUPOM"), 1u);
  EXPECT_EQ(simulator.dayTotal(), 2200);
  EXPECT_EQ(printedWith("CNPJ/CPF: 123.456.789-09"), 1u);
  EXPECT_EQ(printedWith("Vendedor: JOAO"), 1u);
  EXPECT_EQ(printedWith("VOLTE SEMPRE"), 1u);

  // The card receipt linked to that coupon.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 2), 0) << errorText();
  EXPECT_EQ(simulator.doc(), sim::Doc::kNonFiscal);
  // The byte C3 is an accented A in Latin-1, and the printed line must show a plain A.
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("COMPROVANTE CART\xC3O"), IMP_FIMLINHA), 0);
  const double amount = 10.0;
  ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(simulator.doc(), sim::Doc::kNone);
  EXPECT_EQ(printedWith("COMPROVANTE CARTAO"), 1u);
  // 'A', the first payment's letter B and the coupon number in six digits. The receipt took a
  // number of its own, so the coupon's is one less than the current one.
  EXPECT_EQ(requestsOf(219).front().substr(0, 8), "AB000" + std::to_string(simulator.coo() - 1));

  // A coupon cancelled whole.
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(rice), 0);
  double refunded = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&refunded)), 0) << errorText();
  // The whole coupon held only the rice, 2 x 5.50.
  EXPECT_DOUBLE_EQ(refunded, 11.00);
  EXPECT_EQ(simulator.journalCount("CANCELA CUPOM"), 1u);

  // Registers, rates, drawer, clock.
  EXPECT_DOUBLE_EQ(readRegister(1), simulator.grandTotal() / 100.0);
  EXPECT_DOUBLE_EQ(readRegister(2), simulator.coo());
  EXPECT_DOUBLE_EQ(readRegister(6), simulator.cancellations() / 100.0);
  // The discount of the first coupon, the only one given this day.
  EXPECT_DOUBLE_EQ(readRegister(7), 1.00);
  EXPECT_DOUBLE_EQ(readRegister(16), 4);
  EXPECT_DOUBLE_EQ(readRegister(20), 7);
  char text[32] = {};
  readRegister(21, text);
  EXPECT_STREQ(text, "DA345001");
  // Register 9 takes the rate code from the text field, so the serial read before must be
  // overwritten.
  std::strcpy(text, "1");
  // Only the first coupon's rice counts, as the second was cancelled.
  EXPECT_DOUBLE_EQ(readRegister(9, text), 11.00);
  double rate = 0;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 1, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 18.0);
  // There are 16 rates, so index 21 must be refused as a bad parameter.
  EXPECT_EQ(send(DrvFISCAL_LeAliquota, 21, param(&rate)), DRVRET_PARAMETRO);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  EXPECT_EQ(simulator.journalCount("GAVETA"), 1u);
  REGTEMPO now{};
  EXPECT_EQ(send(DrvFISCAL_LeDataHora, param(&now)), 1);
  const unsigned year = now.date.year;
  EXPECT_EQ(year, 2026u);

  // Daylight saving, twice back to where it was.
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 3);
  ASSERT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_EQ(send(DrvFISCAL_HorarioVerao, 1), 2);
  ASSERT_EQ(send(DrvFISCAL_HorarioVerao, 2), 0);
  EXPECT_EQ(simulator.config()[5], '0');

  // A reading X kept open for a receipt, the fiscal memory reading.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0);
  EXPECT_EQ(simulator.journalCount("LEITURAX ABERTA"), 1u);
  // IMP_TRACO adds a line of dashes, looked for in the printed text just below.
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("SANGRIA"), IMP_FIMLINHA | IMP_TRACO), 0);
  EXPECT_EQ(printedWith("-------"), 1u);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  ASSERT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), param("20261217")), 0);
  // Day, month and two-digit year of both dates after the 'x'.
  EXPECT_EQ(requestsOf(209).back(), "x011226171226");

  // The reduction ends the day; nothing prints after it.
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  EXPECT_EQ(simulator.crz(), 5u);
  EXPECT_FALSE(simulator.dayOpen());
  EXPECT_NE(devstat().find("TerminalAberto=0"), std::string::npos);
  // Counted so that the messages after the reduction can be shown to answer 0 without sending a
  // single print command.
  const auto lines = requestsOf(213).size();
  EXPECT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0);
  EXPECT_EQ(send(DrvFISCAL_ImprimeTexto, param("DEPOIS"), IMP_FIMLINHA), 0);
  EXPECT_EQ(requestsOf(213).size(), lines);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
}

// The bytes of command 213 for a printed text, as the printer must get them:
// 40 columns at most, a centred text in the whole field, LF at the end.
TEST_F(DayTest, PrintedLinesByteForByte) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // The reading kept open gives the texts below a document to be printed in.
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, 1), 0) << errorText();
  const std::string sixty(60, 'X');
  // Centring three letters in 40 columns leaves 37 blanks, 18 before and 19 after; aligned right,
  // all 37 go before. Sixty letters are cut to 40, TOTAL goes out as T@TAL, and accented Latin-1
  // letters lose their accents.
  const struct {
    const char* text;
    std::uint32_t flags;
    std::string sent;
  } cases[] = {
      {"ABC", IMP_FIMLINHA, "ABC\n"},
      {"ABC", IMP_FIMLINHA | IMP_CENTRALIZA,
       std::string(18, ' ') + "ABC" + std::string(19, ' ') + "\n"},
      {"ABC", IMP_FIMLINHA | IMP_DIREITA, std::string(37, ' ') + "ABC\n"},
      {sixty.c_str(), IMP_FIMLINHA, std::string(40, 'X') + "\n"},
      {"TOTAL 5", IMP_FIMLINHA, "T@TAL 5\n"},
      {"caf\xE9 \xC7", IMP_FIMLINHA, "cafe C\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param(c.text), c.flags), 0) << errorText();
    EXPECT_EQ(requestsOf(213).back(), c.sent);
  }
}

TEST_F(DayTest, InformationRecord) {
  FISCAL_INFODRIVER info{};
  // The record carries its own size, set before the driver is asked to fill it.
  info.Tamanho = sizeof info;
  // Answered without the driver having been opened.
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(&info)), 1);
  EXPECT_STREQ(info.Modelo, "Daruma FS-345");
  const std::uint32_t capabilities = info.Capacidades;
  const unsigned p1 = info.Parametro1, p3 = info.Parametro3;
  EXPECT_EQ(capabilities, 0x0000410Fu);  // the drawer bit with Gaveta on
  EXPECT_EQ(p1, 999u);
  EXPECT_EQ(p3, 8u);
}

TEST_F(DayTest, CalculaItemRoundsAndTakesTheDiscount) {
  // 3 x 1.333 is 3.999 and the discount 3 x 0.10 is 0.30; the remaining 3.699 rounds to 3.70.
  HostItem item("X", "1", 3, 1.333, '1', 0.10);
  ASSERT_EQ(send(DrvFISCAL_CalculaItem, param(&item.record)), 0);
  const double total = item.record.TotalItem, discount = item.record.DescontoItem;
  EXPECT_DOUBLE_EQ(total, 3.70);
  EXPECT_DOUBLE_EQ(discount, 0.30);
}

TEST_F(DayTest, ReportMessagesOutsideTheSetAnswerZero) {
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque), 0);
  EXPECT_EQ(send(DrvFISCAL_Reservado117), 0);
  // No request at all may reach the printer for these messages.
  EXPECT_TRUE(simulator.requests().empty());
}

// The day's opening reads the printer's counters only: the initial grand
// total the day file holds is written back as it was. The reduction asks
// whether the printer keeps a memory of documents right before it reduces,
// its wait chosen by the answer.
class KeptTotalTest : public Fs345Test {
 protected:
  // The file has no NReducoes, so the value 4 found after the opening can only have come from the
  // printer.
  std::string devstatIni() const override {
    return "[Daruma FS-345]\r\nTerminalAberto=0\r\nGTInicial=123.45\r\n";
  }
  std::size_t requestsOfCommand(std::uint8_t command) const {
    std::size_t n = 0;
    for (const auto& r : simulator.requests()) n += r.command == command;
    return n;
  }
};

TEST_F(KeptTotalTest, TheOpeningReadsTheCountersAndTheReductionProbesFirst) {
  ASSERT_EQ(abre(), 0) << errorText();
  // Opening the driver may already have read these records, so the counts are taken after it and
  // only the day's opening is measured.
  const std::size_t totals = requestsOfCommand(240);
  const std::size_t counters = requestsOfCommand(244);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  // An unchanged count of command 240 shows that the opening did not read the totals.
  EXPECT_EQ(requestsOfCommand(240), totals);
  EXPECT_GT(requestsOfCommand(244), counters);
  EXPECT_NE(devstat().find("GTInicial=123.45"), std::string::npos) << devstat();
  EXPECT_NE(devstat().find("NReducoes=4"), std::string::npos) << devstat();

  const std::size_t from = simulator.requests().size();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ), 0) << errorText();
  const auto& requests = simulator.requests();
  // The size stands for not found, and the first assertion after the loop catches it.
  std::size_t reduction = requests.size();
  for (std::size_t i = from; i < requests.size(); ++i) {
    if (requests[i].command == 208) reduction = i;
  }
  ASSERT_LT(reduction, requests.size());
  // Makes sure that the request before the reduction belongs to this message and not to an earlier
  // one.
  ASSERT_GT(reduction, from);
  EXPECT_EQ(requests[reduction - 1].command, 0) << "the probe (FS 'R' 0xC8 \"138\")";
}

class MfdPrinterTest : public Fs345Test {
 protected:
  MfdPrinterTest() : Fs345Test(mfd()) {}
  // Static, since the base class is constructed from its result.
  static sim::Options mfd() {
    sim::Options o;
    o.mfd = true;
    return o;
  }
};

TEST_F(MfdPrinterTest, IsRefused) {
  EXPECT_EQ(abre(), DRVRET_NAOPRONTO);
  // A refused printer must not leave the serial port held.
  EXPECT_FALSE(com1.isOpen());
}

}  // namespace
}  // namespace fs345drv
