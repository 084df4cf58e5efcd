// Cheques with the host's layout: rows and columns as the printer takes
// them, and a layout outside a byte refused before anything is sent.
#include <cstring>

#include "mp20_fixture.h"

namespace mp20drv {
namespace {

class ChequeTest : public Mp20Test {
 protected:
  std::string setupIni() const override {
    return "[BematechFiscal]\r\nPortaDeComunicacao=COM1:19200,N,8,1\r\nImprimeCheque=1\r\n";
  }
  FISCAL_CHEQUE cheque(const std::uint8_t (&layout)[20]) {
    FISCAL_CHEQUE c{};
    c.Banco = 1;
    c.Valor = 123.45;
    std::strcpy(c.Favorecido, "JOSE DA SILVA");
    std::strcpy(c.Cidade, "SAO PAULO");
    c.Dia = 17;
    c.Mes = 12;
    c.Ano = 2026;
    std::memcpy(c.Layout, layout, sizeof layout);
    std::strcpy(c.MoedaSingular, "REAL");
    std::strcpy(c.MoedaPlural, "REAIS");
    return c;
  }
};

TEST_F(ChequeTest, HostLayoutBecomesRowsAndColumns) {
  ASSERT_EQ(abre(), 0) << errorText();
  simulator.insertCheque(true);
  // (vertical, horizontal) pairs; the 20th byte is the horizontal origin.
  const std::uint8_t layout[20] = {60, 100, 50, 60,  40, 50,  30, 40, 20, 100,
                                   20, 150, 20, 170, 10, 190, 0,  0,  0,  20};
  FISCAL_CHEQUE c = cheque(layout);
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&c)), DRVRET_TIMEOUT) << errorText();
  const std::string sent = simulator.lastCheque();
  ASSERT_GE(sent.size(), 14u);
  // Columns (the first at most 56, the eighth at most 72, the seventh at
  // least 10 before it moving the fifth and sixth, the fifth 28 before the
  // sixth), then the rows of the first five pairs and a zero byte.
  const std::uint8_t expected[14] = {56, 101, 97, 92, 25, 53, 62, 72, 5, 8, 11, 15, 18, 0};
  EXPECT_EQ(sent.substr(sent.size() - 14),
            std::string(reinterpret_cast<const char*>(expected), 14));
  EXPECT_EQ(sent.substr(0, 14), "00000000012345");
}

TEST_F(ChequeTest, LayoutOutsideTheRangeIsRefusedBeforeSending) {
  ASSERT_EQ(abre(), 0) << errorText();
  simulator.insertCheque(true);
  // An origin far right of a field puts its column below zero.
  const std::uint8_t layout[20] = {60, 100, 50, 0,   40, 50,  30, 40, 20, 100,
                                   20, 150, 20, 170, 10, 190, 0,  0,  0,  255};
  FISCAL_CHEQUE c = cheque(layout);
  const std::size_t before = simulator.requests().size();
  EXPECT_EQ(send(DrvFISCAL_PreparaCheque, param(&c)), DRVRET_PARAMETRO);
  EXPECT_EQ(simulator.requests().size(), before);
  EXPECT_EQ(simulator.journalCount("CHEQUE"), 0u);
}

}  // namespace
}  // namespace mp20drv
