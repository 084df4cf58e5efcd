// What the driver sends, pinned as literal command data through DriverProc
// against the simulated printer: the item line, the payments and the
// fiscal memory reading.
#include <string>
#include <vector>

#include "dataregis_fixture.h"

namespace dataregisdrv {
namespace {

class WireTest : public DataregisTest {
 protected:
  void SetUp() override {
    DataregisTest::SetUp();
    openDay();
  }
  // The data of the frames of `letter` the printer got, repeats left out.
  std::vector<std::string> sent(char letter) const {
    std::vector<std::string> out;
    for (const auto& f : simulator.received()) {
      if (f.letter == letter && !f.repeat) out.push_back(f.data);
    }
    return out;
  }
};

// "%-36s%02u%s%s0000%02u": code (8 digits and a blank) and description cut
// to 36 and masked, the register, the quantity (6, 3 dec.), the unit price
// less the discount (9, 2 dec.), "0000", the unit's index.
TEST_F(WireTest, ItemLine) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  struct Case {
    HostItem item;
    std::string data;
  } cases[] = {
      {HostItem("ARROZ", "123", 2, 10.00, '1'),
       "00000123 ARROZ                      "
       "00"
       "002000"
       "000001000"
       "0000"
       "01"},
      {HostItem("SUBTOTAL", "7", 1, 8.50, '1', 0.50),
       "00000007 SUBT@TAL                   "
       "00"
       "001000"
       "000000800"
       "0000"
       "01"},
      {HostItem("DESCRICAO MUITO LONGA PARA O CAMPO", "45", 1, 1.00, '1'),
       "00000045 DESCRICAO MUITO LONGA PARA "
       "00"
       "001000"
       "000000100"
       "0000"
       "01"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(sell(c.item), 0) << errorText();
    const auto items = sent('A');
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), c.data);
  }
}

// The first payment carries the subtotal discount ('c'); the others go
// with 'D': "%02u" of the register and the amount in 14 digits.
TEST_F(WireTest, Payments) {
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 20.00, '1')), 0) << errorText();
  const HostSale sale(19.00, 1.00, {{1, 0, "DINHEIRO", 15.00}, {2, 0, "CHEQUE", 4.00}});
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(sent('c'), (std::vector<std::string>{"01"
                                                 "00000000001500"
                                                 "00000000000100"
                                                 "D"}));
  EXPECT_EQ(sent('D'), (std::vector<std::string>{"02"
                                                 "00000000000400"}));
}

// 'I' with 'N' and both dates as DDMMYY; absent bounds are 1980-01-01 and
// 2079-12-31.
TEST_F(WireTest, MemoryReading) {
  EXPECT_EQ(send(DrvFISCAL_LeituraMF, param("20261201"), param("20261217")), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_LeituraMF), 0) << errorText();
  // A busy printer refuses the second one until it is free: it is sent
  // again, the same.
  const auto readings = sent('I');
  ASSERT_GE(readings.size(), 2u);
  EXPECT_EQ(readings.front(), "N011226171226");
  for (std::size_t i = 1; i < readings.size(); ++i) EXPECT_EQ(readings[i], "N010180311279");
}

}  // namespace
}  // namespace dataregisdrv
