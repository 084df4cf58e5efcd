// The footer's message lines end at the first null or empty entry, and the
// identification option is not this driver's.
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

TEST_F(MessageLinesTest, TheIdentificationOptionIsNotTaken) {
  const std::int32_t off = 0;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, 0), 0);
}

}  // namespace
}  // namespace mp20drv
