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

}  // namespace
}  // namespace mp2550drv
