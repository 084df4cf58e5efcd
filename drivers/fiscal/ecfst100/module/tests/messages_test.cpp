// Messages of one command each, the item-total rule, the paper test and
// the driver description, pinned as literal parameters and bytes through
// DriverProc against the simulated printer.
#include <cstdint>
#include <string>
#include <vector>

#include "st100_fixture.h"

namespace st100drv {
namespace {

class MessagesTest : public St100Test {
 protected:
  void SetUp() override {
    St100Test::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
  std::string lastParams(unsigned command) const {
    const auto all = requestsOf(command);
    return all.empty() ? std::string("<none>") : all.back();
  }
};

TEST_F(MessagesTest, SingleCommandMessages) {
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa), 0) << errorText();
  ASSERT_EQ(openCoupon(), 0) << errorText();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, 'F')), 0);
  FISCAL_ITEM item{};
  item.NumItem = 3;
  EXPECT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&item)), 0) << errorText();
  EXPECT_EQ(lastParams(5), "3");
  item.NumItem = 2;
  item.DescontoItem = 0.5;
  EXPECT_EQ(send(DrvFISCAL_DescontoItem, param(&item)), 0) << errorText();
  EXPECT_EQ(lastParams(4), "0,50|2");
  EXPECT_EQ(send(DrvFISCAL_ExpulsaDocumento), 0);
  EXPECT_EQ(simulator.requests().back().command, 47u);
}

TEST_F(MessagesTest, DefineAliquotaSendsTheRateAsATaxField) {
  EXPECT_EQ(send(DrvFISCAL_DefineAliquota, 1750), 0) << errorText();
  EXPECT_EQ(lastParams(32), "T17,50%");
}

// Truncating item totals: the total less the discount taken off the unit
// price, without any exchange.
TEST_F(MessagesTest, CalculaItemTruncates) {
  FISCAL_ITEM item{};
  item.Quantidade = 3;
  item.PrecoUnitario = 0.333;
  item.Desconto = 0.105;
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_CalculaItem, param(&item)), 0);
  // 0.999 -> 0.99; (0.333 - 0.105) x 3 = 0.684 -> 0.68; discount 0.31.
  EXPECT_DOUBLE_EQ(item.TotalItem, 0.68);
  EXPECT_DOUBLE_EQ(item.DescontoItem, 0.31);
  EXPECT_EQ(simulator.requests().size(), before);
}

// Paper out is "no paper"; a status that cannot be read is not.
TEST_F(MessagesTest, TemPapel) {
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaperOut(true);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 0);
  simulator.inject({sim::FaultKind::kSilence, 34, 1, 3});
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
}

// The driver description: the template's 35 bytes with the drawer and
// cheque bits of these settings.
TEST_F(MessagesTest, InfoDriverBytes) {
  std::uint8_t info[35] = {};
  info[0] = 35;
  ASSERT_EQ(send(DrvFISCAL_InfoDriver, param(info)), 1);
  const std::vector<std::uint8_t> expected = {
      35, 0, 'S', 'w', 'e', 'd',  'a',  ' ',  'S',  'T', 0, 0,    0, 0, 0, 0, 0, 0,
      0,  0, 0,   0,   0,   0x37, 0xD1, 0x71, 0x01, 1,   0, 0xF4, 1, 8, 0, 1, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(info, info + 35), expected);
  EXPECT_EQ(send(DrvFISCAL_InfoDriver, 0), 0);
}

}  // namespace
}  // namespace st100drv
