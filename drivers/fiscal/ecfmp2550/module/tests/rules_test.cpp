// What the printer is sent and what the host is told, pinned as literal
// bytes and texts, through DriverProc against the simulator: the item
// record, the footer, the amount line, the memory reading bounds and the
// reduction of a closed day.
#include <string>
#include <vector>

#include "mp2550_fixture.h"

namespace mp2550drv {
namespace {

constexpr unsigned kCmdMemoryReading = 8;
constexpr unsigned kCmdEndCoupon = 34;
constexpr unsigned kCmdSellItem = 63;

class RulesTest : public OpenDayTest {
 protected:
  void SetUp() override {
    OpenDayTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  std::string lastParams(unsigned command) const {
    const auto all = requestsOf(command);
    return all.empty() ? std::string("<none>") : all.back();
  }
};

// ESC 63: tax code (2), unit price (9, 3 dec.), quantity (7, 3 dec.),
// discount (10), surcharge (10), 22 '0', unit (2), code (13) and NUL, the
// description and NUL.
TEST_F(RulesTest, ItemRecord) {
  using namespace std::string_literals;
  struct Case {
    char tax;
    const char* name;
    std::string record;
  } cases[] = {
      {'0', "ARROZ",
       "01"
       "000005500"
       "0002000"
       "0000000000"
       "0000000000" +
           std::string(22, '0') +
           "UN"
           "0000000000789\0ARROZ\0"s},
      {'2', "SUBTOTAL DO DIA",
       "02"
       "000005500"
       "0002000"
       "0000000000"
       "0000000000" +
           std::string(22, '0') +
           "UN"
           "0000000000789\0SUBT@TAL DO DIA\0"s},
      {'F', "..........X",
       "FF"
       "000005500"
       "0002000"
       "0000000000"
       "0000000000" +
           std::string(22, '0') +
           "UN"
           "0000000000789\0Produto\0"s},
      // An empty name is its zero byte alone.
      {'I', "",
       "II"
       "000005500"
       "0002000"
       "0000000000"
       "0000000000" +
           std::string(22, '0') +
           "UN"
           "0000000000789\0\0"s},
  };
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  for (const Case& c : cases) {
    ASSERT_EQ(sell(HostItem(c.name, "789", 2, 5.50, c.tax)), 0) << c.tax << " " << errorText();
    EXPECT_EQ(lastParams(kCmdSellItem), c.record) << c.tax;
  }
}

// The footer: the host's texts each ended with CR LF, at most six, up to
// the first empty one, never the word TOTAL.
TEST_F(RulesTest, CouponFooter) {
  struct Case {
    std::vector<std::string> messages;
    const char* footer;
  } cases[] = {
      {{"L1", "L2", "L3", "L4", "L5", "L6", "L7"}, "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n"},
      {{"OBRIGADO", "", "DEPOIS"}, "OBRIGADO\r\n"},
      {{"Total de itens: 1"}, "T@TAL de itens: 1\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
    HostSale sale(10.00, 0, {{0, 0, "", 10.00}}, c.messages);
    ASSERT_EQ(close(sale), 0) << errorText();
    EXPECT_EQ(lastParams(kCmdEndCoupon), c.footer);
  }
}

// The footer has six entries at most: a host that fills only those leaves
// the record's last two as it found them, and they are never read.
TEST_F(RulesTest, TheFooterReadsNoEntryPastTheSixth) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  HostSale sale(10.00, 0, {{0, 0, "", 10.00}}, {"L1", "L2", "L3", "L4", "L5", "L6"});
  // Left over by the host: not a text, not even its end.
  const std::vector<char> leftOver(1, 'X');
  sale.header().Mensagem[6] = leftOver.data();
  sale.header().Mensagem[7] = leftOver.data();
  ASSERT_EQ(close(sale), 0) << errorText();
  const auto ends = requestsOf(34);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back(), "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n");
}

// An amount right-aligned in 13 columns, then placed on the 48-column line
// as the flags ask.
TEST_F(RulesTest, AmountLineAlignment) {
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  const double amount = 1234.5;
  struct Case {
    std::uint32_t flags;
    std::string line;
  } cases[] = {
      {IMP_FIMLINHA, "     1.234,50"},
      {IMP_FIMLINHA | IMP_DIREITA, std::string(35, ' ') + "     1.234,50"},
      {IMP_FIMLINHA | IMP_CENTRALIZA, std::string(17, ' ') + "     1.234,50"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&amount), c.flags), 0) << errorText();
    ASSERT_FALSE(simulator.printed().empty());
    EXPECT_EQ(simulator.printed().back(), c.line) << c.flags;
  }
}

// LeituraMF bounds, both worked examples among them.
TEST_F(RulesTest, MemoryReadingBounds) {
  struct Case {
    const char* start;
    const char* end;
    const char* params;
  } cases[] = {
      {"00000010", "00000020", "000010000020I"},
      {nullptr, nullptr, "010196311253I"},
      {"20261201", "20261217", "011226171226I"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(send(DrvFISCAL_LeituraMF, param(c.start), param(c.end)), 0) << errorText();
    EXPECT_EQ(lastParams(kCmdMemoryReading), c.params);
  }
}

// A reduction asked for with the day closed is a failure, not a refusal,
// and the error text says why.
TEST_F(Mp2550Test, ReductionOfAClosedDayFails) {
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_ReducaoZ, 0), DRVRET_ERRO);
  EXPECT_EQ(errorText(), "Erro Bematech 302: Caixa não está aberto");
  EXPECT_EQ(simulator.journalCount("REDUCAOZ"), 0u);
}

// The driver description the host reads: the template's 35 bytes with
// the drawer and cheque bits of these settings.
TEST_F(RulesTest, InfoDriverBytes) {
  std::uint8_t info[35] = {};
  info[0] = 35;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(info)), 1);
  const std::vector<std::uint8_t> expected = {
      35, 0, 'B', 'e', 'm', 'a',  't',  'e',  'c',  'h', 'M', 'P', '2', '5', 0, 0, 0, 0,
      0,  0, 0,   0,   0,   0x17, 0xD7, 0x1E, 0x03, 1,   0,   100, 0,   6,   0, 5, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(info, info + 35), expected);
  EXPECT_EQ(send(DrvFISCAL_InfoDriver, 0), 0);
}

// Messages with one command each: what goes to the printer.
TEST_F(RulesTest, SingleCommandMessages) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0);
  FISCAL_ITEM item{};
  item.NumItem = 3;
  EXPECT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&item)), 0) << errorText();
  EXPECT_EQ(lastParams(31), "0003");
  item.NumItem = 2;
  item.DescontoItem = 0.5;
  EXPECT_EQ(send(DrvFISCAL_DescontoItem, param(&item)), 0) << errorText();
  EXPECT_EQ(lastParams(93), "D00200000050");
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 1750), 1) << errorText();
  EXPECT_EQ(lastParams(7), "17500");
}

// The item total rule, without any exchange.
TEST_F(RulesTest, CalculaItemTruncates) {
  FISCAL_ITEM item{};
  item.Quantidade = 3;
  item.PrecoUnitario = 0.333;
  item.Desconto = 0.105;
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_CalculaItem, param(&item)), 0);
  EXPECT_DOUBLE_EQ(item.DescontoItem, 0.31);
  EXPECT_DOUBLE_EQ(item.TotalItem, 0.68);
  EXPECT_EQ(simulator.requests().size(), before);
}

// Paper low or out is "no paper"; a status that cannot be read is not.
TEST_F(RulesTest, TemPapel) {
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaperLow(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  simulator.inject({sim::FaultKind::kSilence, 35, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
}

// Line feeds in a report: the pending line ends, then n - 1 empty lines;
// kind 2 feeds nothing.
TEST_F(RulesTest, AvancaLinhas) {
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("ABC"), 0), 0) << errorText();
  const std::size_t before = simulator.printed().size();
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 3), 0);
  const auto& lines = simulator.printed();
  ASSERT_EQ(lines.size(), before + 3);
  EXPECT_EQ(lines[before], "ABC");
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 3 | 2u << 16), 0);
  EXPECT_EQ(simulator.printed().size(), before + 3);
}

}  // namespace
}  // namespace mp2550drv
