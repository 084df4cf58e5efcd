// Items on the Quattro: split descriptions, the tax table kept in the
// profile, weighed items in the description, refusals with their numbers.
#include "quattro_fixture.h"

namespace quattrodrv {
namespace {

class QuattroItemTest : public QuattroTest {
 protected:
  void openCoupon() {
    openDay();
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  }
  // The description fields of the last item sent: 24 characters after the
  // numbers, then after the tax code the second line when there is one.
  std::string firstField() const { return requestsOf("01").back().substr(41, 24); }
  std::string taxField() const { return requestsOf("01").back().substr(65, 3); }
  std::string secondField() const {
    const std::string item = requestsOf("01").back();
    return item.size() > 68 ? item.substr(68) : std::string();
  }
};

TEST_F(QuattroItemTest, LongDescriptionsAreSplitAtTheLastSeparatorBeforeColumn23) {
  openCoupon();
  struct Case {
    const char* name;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      // Blanks at 19 and 23: cut at 19, the second line from 20.
      {"ARROZ TIPO 1 PACOTE GRANDE 5K", "ARROZ TIPO 1 PACOTE", "GRANDE 5K"},
      // No separator: cut at 23, nothing lost.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVW", "XYZ1234"},
      // Other separators count too.
      {"SABAO-EM-PO/LIMPEZA.TOTAL;1KG", "SABAO-EM-PO/LIMPEZA", "TOTAL;1KG"},
      // Shorter than 24: one line.
      {"FEIJAO PRETO 1KG", "FEIJAO PRETO 1KG", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(sell(HostItem(c.name, "1", 1, 1.00, 'F')), 0) << errorText();
    std::string first = c.first;
    first.resize(24, ' ');
    EXPECT_EQ(firstField(), first);
    if (c.second == nullptr) {
      EXPECT_EQ(secondField(), "");
    } else {
      std::string second = c.second;
      second.resize(40, ' ');
      EXPECT_EQ(secondField(), second);
    }
  }
  EXPECT_EQ(simulator.count(Kind::kItem), 4u);
}

class QuattroOneLine : public QuattroItemTest {
 protected:
  std::string extraIni() const override { return "DescricaoDetalhada=0\r\n"; }
};

TEST_F(QuattroOneLine, WithoutDetailedDescriptionsTheNameIsCutToOneField) {
  openCoupon();
  ASSERT_EQ(sell(HostItem("ARROZ TIPO 1 PACOTE GRANDE 5K", "1", 1, 1.00, 'F')), 0);
  EXPECT_EQ(firstField(), "ARROZ TIPO 1 PACOTE GRAN");
  EXPECT_EQ(secondField(), "");
}

class QuattroProfileRates : public QuattroItemTest {
 protected:
  std::string extraIni() const override {
    return "T00=T01,1800\r\nT01=T02xx,1200\r\nT02=T03,0\r\n";
  }
};

TEST_F(QuattroProfileRates, TheProfileTableReplacesThePrintersAndAnEmptySlotSellsAsSubstitution) {
  openCoupon();
  const std::size_t tableReads = requestsOf("29").size();
  struct Case {
    char tax;
    const char* sent;
  };
  const Case cases[] = {{'1', "T01"}, {'2', "T02"}, {'3', "F  "}, {'9', "F  "}, {'I', "I  "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tax);
    ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, c.tax)), 0) << errorText();
    EXPECT_EQ(taxField(), c.sent);
  }
  double rate = -1;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 2, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 12.00);
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 3, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0);
  EXPECT_EQ(requestsOf("29").size(), tableReads) << "the printer's table was read";
}

TEST_F(QuattroItemTest, WithoutAProfileTableTheRatesComeFromThePrinter) {
  openCoupon();
  double rate = -1;
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 3, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 7.00);
  ASSERT_EQ(send(DrvFISCAL_LeAliquota, 4, param(&rate)), 0);
  EXPECT_DOUBLE_EQ(rate, 0);
  ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, '2')), 0) << errorText();
  EXPECT_EQ(taxField(), "T02");
  ASSERT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, '4')), 0) << errorText();
  EXPECT_EQ(taxField(), "F  ");
}

class QuattroWeighed : public QuattroItemTest {
 protected:
  std::string extraIni() const override { return "UsaPesoDescricao=1\r\nDescricaoDetalhada=0\r\n"; }
};

TEST_F(QuattroWeighed, AWeighedItemCarriesItsQuantityInTheDescriptionAndSellsAsOne) {
  openCoupon();
  HostItem cheese("QUEIJO", "77", 0.350, 42.90, 'F');
  cheese.record.PrecoTresDecimais = 1;
  ASSERT_EQ(sell(cheese), 0) << errorText();
  const std::string item = requestsOf("01").back();
  EXPECT_EQ(item.substr(13, 7), "0001000");    // quantity 1
  EXPECT_EQ(item.substr(20, 9), "000001502");  // 0.350 x 42.90 = 15.015 -> 15.02
  EXPECT_EQ(item.substr(29, 12), "000000001502");
  EXPECT_EQ(firstField(), "QUEIJO(0,35 UN)         ");
}

TEST_F(QuattroItemTest, AFieldThatDoesNotFitIsRefusedBeforeAnyIO) {
  openCoupon();
  const std::size_t before = simulator.received().size();
  const HostItem cases[] = {
      HostItem("CODE", "12345678901234", 1, 1.00, 'F'),
      HostItem("CODE", "12A", 1, 1.00, 'F'),
      HostItem("QTY", "1", 10000, 1.00, 'F'),
      HostItem("PRICE", "1", 1, 10000000.00, 'F'),
  };
  for (const auto& c : cases) EXPECT_EQ(sell(c), DRVRET_PARAMETRO) << c.name;
  EXPECT_EQ(simulator.received().size(), before);
}

TEST_F(QuattroItemTest, ARefusalFailsWithThePrintersNumberedText) {
  openCoupon();
  simulator.inject({sim::FaultKind::kRefuse, 1, 1, 1, "ERRO - 0009 CODIGO INVALIDO"});
  EXPECT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, 'F')), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro : O código de tributação não é válido");
  EXPECT_EQ(requestsOf("01").size(), 1u) << "a refused item is sent once";
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 0);
  // A number the table does not know is shown as itself.
  simulator.inject({sim::FaultKind::kRefuse, 1, 2, 1, "ERRO - 0321 ?"});
  EXPECT_EQ(sell(HostItem("ITEM", "1", 1, 1.00, 'F')), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro : 321");
}

}  // namespace
}  // namespace quattrodrv
