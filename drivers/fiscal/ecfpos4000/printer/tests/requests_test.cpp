// The data of each command, and the bounds every field keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kx/ecfpos4000/requests.h"

namespace {

namespace ecf = kx::ecfpos4000;
using ecf::Bytes;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Requests, CounterFollowsTheCommandTable) {
  for (std::uint8_t c : {1, 2, 3, 4, 5, 6, 7, 8, 10, 15})
    EXPECT_FALSE(ecf::carriesCounter(c)) << +c;
  for (std::uint8_t c : {21, 24, 32, 36, 72, 96, 130, 139, 193, 198}) {
    EXPECT_TRUE(ecf::carriesCounter(c)) << +c;
  }
}

TEST(Requests, FieldsAreLaidOutAsThePrinterReadsThem) {
  struct Case {
    const char* name;
    std::optional<ecf::Request> request;
    std::uint8_t command;
    Bytes data;
  };
  const Case cases[] = {
      {"clear", ecf::clearStatusRequest(), 7, {0}},
      {"spacing", ecf::lineSpacingRequest(12), 75, {'2', 12}},
      {"station", ecf::selectStationRequest('6'), 79, {'6'}},
      {"register", ecf::defineRegisterRequest(41, "RECEBIMENTO"), 32,
       bytes(std::string("\x29+0RECEBIMENTO") + '\0')},
      {"rate", ecf::programRateRequest(23, 1825), 34,
       bytes(std::string("\x17"
                         "18,25") +
             '\0')},
      {"rate below one", ecf::programRateRequest(20, 5), 34,
       bytes(std::string("\x14"
                         "00,05") +
             '\0')},
      {"release", ecf::releaseUnusedRequest("17122026"), 97, bytes("17122026")},
      {"line", ecf::printLineRequest("OLA"), 130, bytes(std::string("OLA\r\n") + '\0')},
      {"reading", ecf::dotRequest(160), 160, bytes(std::string(".") + '\0')},
      {"memory", ecf::memoryReadingRequest("01012026", "31122026"), 165,
       bytes(std::string("0101202631122026") + '\0')},
      {"coupon", ecf::textRequest(141, "L:001 Oper.:1-ANA"), 141,
       bytes(std::string("L:001 Oper.:1-ANA") + '\0')},
      {"end", ecf::endRequest(142, 2), 142, {2}},
      {"non-fiscal", ecf::openNonFiscalRequest(1, ""), 157, {1, 0}},
      {"amount", ecf::nonFiscalAmountRequest(40, '0', 10.5, "ref"), 159,
       bytes(std::string("\x28"
                         "010,50") +
             '\0' + "ref" + '\0')},
      {"subtotal", ecf::subtotalDiscountRequest(1.5, "---"), 147,
       bytes(std::string("1,50") + '\0' + "---" + '\0')},
      {"total", ecf::totalCouponRequest(""), 153, {0}},
      {"item discount", ecf::itemDiscountRequest(0xFFFF, 0.25), 178,
       bytes(std::string("\xFF\xFF"
                         "0,25") +
             '\0')},
      {"cancel item", ecf::cancelItemRequest(0x0102), 180, {0x02, 0x01, 0}},
      {"payment", ecf::paymentRequest(61, 20), 185,
       bytes(std::string("\x3D"
                         "20,00") +
             '\0')},
      {"after payments", ecf::afterPaymentsRequest(), 189, {'O'}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.request) << c.name;
    EXPECT_EQ(c.request->command, c.command) << c.name;
    EXPECT_EQ(c.request->counter, ecf::carriesCounter(c.command)) << c.name;
    EXPECT_EQ(c.request->data, c.data) << c.name;
  }
}

TEST(Requests, ALineIsCutTo48Columns) {
  const auto r = ecf::printLineRequest(std::string(300, 'x'));
  EXPECT_EQ(r.data, bytes(std::string(48, 'x') + "\r\n" + '\0'));
}

TEST(Requests, LinesOutsideAByteAreHeldToItsRange) {
  EXPECT_EQ(ecf::endRequest(161, 300).data, Bytes{255});
  EXPECT_EQ(ecf::endRequest(161, -1).data, Bytes{0});
}

TEST(Requests, AmountsThatCannotBeWrittenRefuseTheRequest) {
  EXPECT_FALSE(ecf::paymentRequest(60, std::nan("")));
  EXPECT_FALSE(ecf::paymentRequest(60, 1e15));
  EXPECT_FALSE(ecf::itemDiscountRequest(1, HUGE_VAL));
  EXPECT_FALSE(ecf::subtotalDiscountRequest(-1e300, ""));
  EXPECT_FALSE(ecf::nonFiscalAmountRequest(40, '0', std::nan(""), ""));
  EXPECT_FALSE(ecf::programRateRequest(20, 10000));
  EXPECT_FALSE(ecf::releaseUnusedRequest("1712202"));
  EXPECT_FALSE(ecf::memoryReadingRequest("2026", "31122026"));
}

TEST(Requests, HostTextsAreCutToTheirField) {
  const std::string longText(1000, 'T');
  const auto amount = ecf::nonFiscalAmountRequest(40, '0', 1, longText);
  ASSERT_TRUE(amount);
  EXPECT_EQ(amount->data.size(), 2u + 5u + 48u + 1u);
  EXPECT_EQ(ecf::textRequest(155, longText).data.size(), 49u);
  EXPECT_EQ(ecf::openNonFiscalRequest(0, longText).data.size(), 50u);
  const auto reg = ecf::defineRegisterRequest(40, longText);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->data.size(), 3u + 20u + 1u);
}

ecf::SaleItem item() {
  return ecf::SaleItem{.taxRegister = 21,
                       .code = "123",
                       .longCode = false,
                       .description = "ARROZ TIPO 1 PACOTE DE CINCO QUILOS",
                       .threeStations = true,
                       .quantity = 1.5,
                       .unit = "KGS",
                       .unitPrice = 4.99};
}

TEST(SellItem, CodeDescriptionQuantityUnitAndPrice) {
  const auto r = ecf::sellItemRequest(item());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->command, 193);
  const std::string expected = std::string("\x15") + "0000123" + '\0' + "ARROZ TIPO 1 PACOTE DE C" +
                               '\0' + '\0' + "1,500" + '\0' + "KG" + '\0' + "4,99" + '\0';
  EXPECT_EQ(r->data, bytes(expected));
}

TEST(SellItem, TheDescriptionWidthDependsOnCodeAndModel) {
  struct Case {
    bool longCode, three;
    std::size_t width;
  };
  const std::string description(100, 'D');
  for (const Case c : {Case{false, false, 29}, Case{true, false, 23}, Case{false, true, 24},
                       Case{true, true, 18}}) {
    auto i = item();
    i.description = description;
    i.longCode = c.longCode;
    i.threeStations = c.three;
    const auto r = ecf::sellItemRequest(i);
    ASSERT_TRUE(r);
    const std::size_t code = c.longCode ? 13 : 7;
    EXPECT_EQ(r->data.size(), 1 + code + 1 + c.width + 1 + 1 + 6 + 3 + 5);
  }
}

TEST(SellItem, ALongCodeKeepsItsFirstDigits) {
  auto i = item();
  i.code = "78912345678901234";
  i.longCode = true;
  const auto r = ecf::sellItemRequest(i);
  ASSERT_TRUE(r);
  EXPECT_EQ(std::string(r->data.begin() + 1, r->data.begin() + 14), "7891234567890");
}

TEST(SellItem, AQuantityOrPriceThatCannotBeWrittenRefusesTheItem) {
  auto i = item();
  i.quantity = std::nan("");
  EXPECT_FALSE(ecf::sellItemRequest(i));
  i = item();
  i.unitPrice = 1e20;
  EXPECT_FALSE(ecf::sellItemRequest(i));
}

TEST(Cheque, LayoutAmountCityDatePayeeAndTheFill) {
  ecf::Cheque cheque;
  cheque.layout.fill(8);
  cheque.amount = 150.75;
  cheque.city = "CAMPINAS";
  cheque.day = 5;
  cheque.month = 3;
  cheque.year = 2026;
  cheque.payee = "MERCADO BOM PRECO";
  const auto r = ecf::printChequeRequest(cheque);
  ASSERT_TRUE(r);
  const std::string tail = std::string("150,75") + '\0' + "CAMPINAS" + '\0' + "05032026" + '\0' +
                           "MERCADO BOM PRECO" + '\0' + '\0' + '\0' + '#';
  EXPECT_EQ(Bytes(r->data.begin() + 29, r->data.end()), bytes(tail));
}

TEST(Cheque, ADatePartTooWideForItsDigitsRefusesTheCheque) {
  ecf::Cheque cheque;
  cheque.amount = 1;
  cheque.day = 5;
  cheque.month = 3;
  cheque.year = 120000;
  EXPECT_FALSE(ecf::printChequeRequest(cheque));
  cheque.year = 2026;
  cheque.day = -1;
  EXPECT_FALSE(ecf::printChequeRequest(cheque));
}

}  // namespace
