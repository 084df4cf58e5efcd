// The coupon's message lines run up to the first null entry: an empty entry
// is a blank line of its own.
#include "sweda_fixture.h"

namespace swedadrv {
namespace {

using MessageLinesTest = SwedaTest;

// '0' and the text centred in 40 columns, as command 12 carries a line.
std::string line40(const std::string& text) {
  const std::size_t left = (40 - text.size()) / 2;
  return "0" + std::string(left, ' ') + text + std::string(40 - left - text.size(), ' ');
}

TEST_F(MessageLinesTest, LinesRunToTheFirstNullEntry) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0) << errorText();
  HostSale sale(2.00, 0, {{0, 0, "DINHEIRO", 2.00}}, {"OBRIGADO", "", "VOLTE", "x", "FIM"});
  sale.header().Mensagem[3] = nullptr;
  ASSERT_EQ(close(sale), 0) << errorText();
  const auto closes = requestsOf("12");
  ASSERT_FALSE(closes.empty());
  const std::string& data = closes.back();
  EXPECT_NE(data.find(line40("OBRIGADO") + line40("") + line40("VOLTE")), std::string::npos)
      << data;
  EXPECT_EQ(data.find(line40("FIM")), std::string::npos) << data;
}

}  // namespace
}  // namespace swedadrv
