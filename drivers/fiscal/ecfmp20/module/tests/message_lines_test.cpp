// The footer's message lines end at the first null or empty entry and go no
// further than six, and the identification option is not this driver's.
#include <vector>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class MessageLinesTest : public OpenDayTest {
 protected:
  void SetUp() override {
    OpenDayTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
};

TEST_F(MessageLinesTest, TheFooterStopsAtTheFirstEmptyEntry) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0) << errorText();
  HostSale sale(2.00, 0, {{1, 0, "", 2.00}}, {"OBRIGADO", "", "VOLTE SEMPRE"});
  ASSERT_EQ(close(sale), 0) << errorText() << journal();
  const auto ends = requestsOf(34);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], "OBRIGADO\r\n");
}

// The footer has six entries at most: a host that fills only those leaves
// the record's last two as it found them, and they are never read.
TEST_F(MessageLinesTest, TheFooterReadsNoEntryPastTheSixth) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  HostSale sale(10.00, 0, {{1, 0, "", 10.00}}, {"L1", "L2", "L3", "L4", "L5", "L6"});
  // Left over by the host: not a text, not even its end.
  const std::vector<char> leftOver(1, 'X');
  sale.header().Mensagem[6] = leftOver.data();
  sale.header().Mensagem[7] = leftOver.data();
  ASSERT_EQ(close(sale), 0) << errorText();
  const auto ends = requestsOf(34);
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends.back(), "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n");
}

TEST_F(MessageLinesTest, TheIdentificationOptionIsNotTaken) {
  const std::int32_t off = 0;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, 0), 0);
}

}  // namespace
}  // namespace mp20drv
