// Messages of the set reached through DriverProc, each with the literal
// fields it sends and what it answers.
#include <string>
#include <vector>

#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using Fields = std::vector<std::string>;
using MessagesTest = OpenDayTest;

// The truncating rule, with no printer exchange.
TEST_F(MessagesTest, ItemTotalsTruncate) {
  struct Row {
    double quantity, price, discount;
    double total, itemDiscount;
  };
  const Row rows[] = {
      {1, 2.349, 0, 2.34, 0},
      {3, 1.00, 0.333, 2.00, 1.00},  // (1.00 - 0.333) x 3 = 2.001 -> 2.00
      {2, 1.25, 0.001, 2.50, 0},     // 0.001 is no discount
  };
  ASSERT_EQ(abre(), 0);
  const std::size_t before = simulator.requests().size();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.price);
    HostItem item("X", "1", row.quantity, row.price, '1', row.discount);
    ASSERT_EQ(send(DrvFISCAL_CalculaItem, param(&item.record)), 0);
    EXPECT_DOUBLE_EQ(item.record.TotalItem, row.total);
    EXPECT_DOUBLE_EQ(item.record.DescontoItem, row.itemDiscount);
  }
  EXPECT_EQ(simulator.requests().size(), before);
}

TEST_F(MessagesTest, AnItemIsCancelledByItsNumber) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 5.0, 'F')), 0) << errorText();
  ASSERT_EQ(sell(HostItem("FEIJAO", "2", 1, 8.0, 'F')), 0) << errorText();
  HostItem first("ARROZ", "1", 1, 5.0, 'F');
  first.record.NumItem = 1;
  ASSERT_EQ(send(DrvFISCAL_CancelaItemNumero, param(&first.record)), 0) << errorText();
  const auto cancels = requestsOf(0x0A18, 4);
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0], Fields{"1"});
}

TEST_F(MessagesTest, FedLinesAreOneCommandAfterThePendingLine) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  ASSERT_EQ(printText("A", 0), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 3), 0);
  const auto lines = requestsOf(0x0E02);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), Fields{"A"});
  const auto feeds = requestsOf(0x0701);
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0], Fields{"3"});
}

// A byte that does not go out ends the try at once: the frame is sent again
// after the pause, not after the command's time-out, and runs once.
TEST_F(MessagesTest, AByteThatDoesNotGoOutEndsTheTryAtOnce) {
  ASSERT_EQ(abre(), 0);
  com1.failWrite(5);
  const std::uint32_t start = clock.now();
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_LT(clock.now() - start, 5000u);
  EXPECT_EQ(requestsOf(0x0802).size(), 1u);
}

}  // namespace
}  // namespace tmfbdrv
