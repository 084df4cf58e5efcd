// What the host's texts become on the printer, through DriverProc: lines in
// their 48 columns, descriptions and message fields, each pinned as the
// literal field the printer receives; and the order of the settings.
#include <string>
#include <vector>

#include "tmfb_fixture.h"

namespace tmfbdrv {
namespace {

using TextsTest = OpenDayTest;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// One printed line (command 0x0E02) per row, with the row's flags.
TEST_F(TextsTest, TextsAndAmountsTakeTheirColumnsInA48ColumnLine) {
  struct Row {
    bool amount;
    const char* text;
    double value;
    std::uint32_t flags;
    std::string line;
  };
  const std::vector<Row> rows = {
      {false, "ABC", 0, IMP_FIMLINHA, "ABC"},
      {false, "ABC", 0, IMP_FIMLINHA | IMP_CENTRALIZA, blanks(22) + "ABC"},
      {false, "ABC", 0, IMP_FIMLINHA | IMP_DIREITA, blanks(45) + "ABC"},
      {false, "a\\b", 0, IMP_FIMLINHA, "a/b"},
      {true, nullptr, 12.5, IMP_FIMLINHA, blanks(8) + "12,50"},
      {true, nullptr, 12.5, IMP_FIMLINHA | IMP_CENTRALIZA, blanks(17 + 8) + "12,50"},
      {true, nullptr, 1234.5, IMP_FIMLINHA | IMP_DIREITA, blanks(40) + "1.234,50"},
  };
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    if (row.amount) {
      ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&row.value), row.flags), 0) << errorText();
    } else {
      ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param(row.text), row.flags), 0) << errorText();
    }
    const auto lines = requestsOf(0x0E02);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::vector<std::string>{row.line});
  }
}

TEST_F(TextsTest, AnUnderlinedRightAlignedTextHasItsDashesThere) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  ASSERT_EQ(printText("FIM", IMP_DIREITA | IMP_TRACO), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 0), 0);
  const auto lines = requestsOf(0x0E02);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], std::vector<std::string>{blanks(45) + "FIM"});
  EXPECT_EQ(lines.back(), std::vector<std::string>{blanks(45) + "---"});
}

// Item description: TOTAL masked, a backslash written '/'.
TEST_F(TextsTest, ADescriptionIsMaskedAndItsBackslashBecomesASlash) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("KIT\\TOTAL", "7", 1, 3.0, 'F')), 0) << errorText();
  const auto items = requestsOf(0x0A02);
  ASSERT_FALSE(items.empty());
  ASSERT_GE(items.back().size(), 2u);
  EXPECT_EQ(items.back()[1], "KIT/T@TAL");
}

// The coupon's message fields: every non-null entry (an empty one is a
// field of its own), the store line, then empty fields up to eight.
TEST_F(TextsTest, EveryNonNullMessageEntryIsAField) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(openCoupon(), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0) << errorText();
  HostSale sale(2.0, 0, {{5, 0, "", 2.0}}, {"OBRIGADO", "", "x", "VOLTE\\"});
  sale.header().Mensagem[2] = nullptr;
  ASSERT_EQ(close(sale), 0) << errorText();
  const auto message = requestsOf(0x0A22);
  ASSERT_FALSE(message.empty());
  const std::vector<std::string> expected = {"OBRIGADO", "", "VOLTE/", "LJ:001", "", "", "", ""};
  std::vector<std::string> got = message.back();
  got.resize(expected.size());
  EXPECT_EQ(got, expected);
}

TEST_F(TextsTest, TheSettingsAreWrittenInTheirOrder) {
  ASSERT_EQ(host->install(), 1);
  const std::string ini = setupFile();
  const char* keys[] = {
      "Invertida=",   "Cheque=",         "VendeEAN=",    "TimeOutRX=", "BMapeiaModalidade=",
      "BMapeamento=", "BMapeamentoECF=", "SemDesconto=", "GerarTrace="};
  std::size_t at = ini.find("[ecftmfb]");
  ASSERT_NE(at, std::string::npos) << ini;
  for (const char* key : keys) {
    const std::size_t next = ini.find(std::string("\n") + key, at);
    ASSERT_NE(next, std::string::npos) << key << "\n" << ini;
    at = next + 1;
  }
}

}  // namespace
}  // namespace tmfbdrv
