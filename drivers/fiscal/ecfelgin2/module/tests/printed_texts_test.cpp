// What the host's texts become on the printer, through DriverProc: the
// lines of DrvFISCAL_ImprimeTexto and DrvFISCAL_ImprimeValor in their
// columns, descriptions and message lines as the printer's parameters, each
// pinned as the literal value the printer receives.
#include <string>
#include <vector>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

using TextsTest = ElginTest;

std::string lastParams(const sim::Simulator& s, const std::string& name) {
  std::string params;
  for (const sim::Request& r : s.requests())
    if (r.name == name) params = r.params;
  return params;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

// One management report line per row, printed with the row's flags and
// sent at the close: the TextoLivre value is the row's literal line.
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
      {false, "SUBTOTAL", 0, IMP_FIMLINHA | IMP_DIREITA, blanks(40) + "SUBT@TAL"},
      {true, nullptr, 12.5, IMP_FIMLINHA, blanks(8) + "12,50"},
      {true, nullptr, 12.5, IMP_FIMLINHA | IMP_CENTRALIZA, blanks(17 + 8) + "12,50"},
      {true, nullptr, 1234.5, IMP_FIMLINHA | IMP_DIREITA, blanks(40) + "1.234,50"},
  };
  ASSERT_EQ(abre(), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
    if (row.amount) {
      ASSERT_EQ(send(DrvFISCAL_ImprimeValor, param(&row.value), row.flags), 0) << errorText();
    } else {
      ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param(row.text), row.flags), 0) << errorText();
    }
    ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
    EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"" + row.line + "\\n\"");
  }
}

// The dash line under a text takes the text's columns too.
TEST_F(TextsTest, AnUnderlinedCentredTextHasItsDashesCentred) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("TITULO"), IMP_CENTRALIZA | IMP_TRACO), 0);
  ASSERT_EQ(send(DrvFISCAL_AvancaLinhas, 0), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"),
            "TextoLivre=\"" + blanks(21) + "TITULO\\n" + blanks(21) + "------\\n\"");
}

// A description's backslash is written '/': at its end it would escape the
// closing quote and let the rest of the host's text pass for parameters.
TEST_F(TextsTest, ABackslashInADescriptionBecomesASlash) {
  const std::pair<const char*, const char*> rows[] = {
      {"CAIXA\\", "NomeProduto=\"CAIXA/\" Unidade="},
      {"A\\B TOTAL", "NomeProduto=\"A/B T@TAL\" Unidade="},
  };
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  for (const auto& [name, expected] : rows) {
    ASSERT_EQ(sell(HostItem(name, "1", 1, 2.0, '1')), 0) << errorText();
    const std::string params = lastParams(simulator, "VendeItem");
    EXPECT_NE(params.find(expected), std::string::npos) << params;
    // The pairs after the description are still pairs of their own.
    EXPECT_NE(params.find("\" CodAliquota=0"), std::string::npos) << params;
  }
  EXPECT_DOUBLE_EQ(readRegister(TIPOREG_TOTALDOC), 4.0);
}

// The coupon's message: every non-null entry (an empty one is a line), each
// centred in 48 columns, joined by CR LF, then the store line.
TEST_F(TextsTest, MessageLinesAreJoinedByCrLfAndANullEntryIsPassedOver) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0);
  HostSale sale(2.0, 0, {{0, 0, "Dinheiro", 2.0}}, {"OBRIGADO", "", "x", "VOLTE SEMPRE"});
  sale.header().Mensagem[2] = nullptr;
  ASSERT_EQ(close(sale), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"),
            "TextoLivre=\"" + blanks(20) + "OBRIGADO\r\n" + blanks(24) + "\r\n" + blanks(18) +
                "VOLTE SEMPRE\r\n" + blanks(21) + "LJ:001\"");
}

// The store line leaves room for 7 host lines; without it 8 are printed.
TEST_F(TextsTest, WithoutTheIdentificationEightLinesArePrinted) {
  ASSERT_EQ(abre(), 0);
  const std::int32_t off = 0;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), OPCAO_IDENTIFICACAO);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0);
  const std::string line(48, 'M');
  HostSale sale(2.0, 0, {{0, 0, "Dinheiro", 2.0}}, std::vector<std::string>(8, line));
  ASSERT_EQ(close(sale), 0) << errorText();
  std::string expected = line;
  for (int i = 1; i < 8; ++i) expected += "\r\n" + line;
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"" + expected + "\"");
}

// The message is cut at 511 characters: the line that does not fit whole
// keeps what fits, and what follows it is not printed.
TEST_F(TextsTest, AMessageOver511CharactersIsCutThere) {
  openDay();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0);
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.0, '1')), 0);
  std::vector<std::string> lines;
  for (char c = 'A'; c <= 'G'; ++c) lines.emplace_back(80, c);
  HostSale sale(2.0, 0, {{0, 0, "Dinheiro", 2.0}}, lines);
  ASSERT_EQ(close(sale), 0) << errorText();
  // Six whole lines and their five separators are 490 characters; the
  // seventh keeps 19 after its CR LF; the store line is left out.
  std::string expected = std::string(80, 'A');
  for (char c = 'B'; c <= 'F'; ++c) expected += "\r\n" + std::string(80, c);
  expected += "\r\n" + std::string(19, 'G');
  ASSERT_EQ(expected.size(), 511u);
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"" + expected + "\"");
}

// A line the host left without IMP_FIMLINHA is printed when the document
// closes: it belongs to this document, not to the next one.
TEST_F(TextsTest, ALineLeftOpenIsPrintedAtTheClose) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("VIA DO CLIENTE"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("ASSINATURA"), 0), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"VIA DO CLIENTE\\nASSINATURA\\n\"");
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0);
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("OUTRO"), IMP_FIMLINHA), 0);
  ASSERT_EQ(send(DrvFISCAL_FechaNaoFiscal), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "ImprimeTexto"), "TextoLivre=\"OUTRO\\n\"");
}

}  // namespace
}  // namespace elgindrv
