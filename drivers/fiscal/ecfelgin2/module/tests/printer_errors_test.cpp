// DrvFISCAL_TextoErro for the printer's error codes: the driver's text of
// the code, a blank, then the printer's own circumstance.
#include <string>
#include <utility>
#include <vector>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

class PrinterErrorsTest : public ElginTest {
 protected:
  // The text after the reading X was refused with `code`.
  std::string textOf(std::int32_t code) {
    simulator.inject({sim::FaultKind::kPrinterError, "EmiteLeituraX", 1, 1, code});
    EXPECT_EQ(send(DrvFISCAL_LeituraX), DRVRET_NAOPRONTO);
    return errorText(254);
  }
};

TEST_F(PrinterErrorsTest, QuotedCodesGiveTheirTextsThenTheCircumstance) {
  ASSERT_EQ(abre(), 0);
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {1, "Não foi possível alocar mais memória. Erro 1"},
      {1012, "Erro na gravação de registro na memória fiscal. Erro 1012"},
      {6001, "Data, hora informadas não estão consistentes. Erro 6001"},
      {7004,
       "Faltou papel durante a impressão do comando. Faltou papel durante a impressão do "
       "comando."},
      {8014, "Meio de Pagamento não definido. Meio de Pagamento não definido."},
      {8096, "Comando válido somente após a abertura do dia. Erro 8096"},
      {10003, "Erro interno. Erro 10003"},
      {11016, "Fila de comandos cheia. Erro 11016"},
      {15013, "Não há sinal de DTR. Erro 15013"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(textOf(code), text) << code;
}

// Every code of the printer's groups has a text of its own; a code outside
// them is shown as undetermined with the printer's text.
TEST_F(PrinterErrorsTest, EveryCodeOfTheGroupsHasItsText) {
  ASSERT_EQ(abre(), 0);
  const std::vector<std::pair<std::int32_t, std::int32_t>> groups = {
      {1, 2},         {1000, 1012},   {2000, 2002},  {3000, 3003}, {4000, 4004},
      {5000, 5002},   {6000, 6001},   {7000, 7004},  {8000, 8096}, {9000, 9010},
      {10000, 10003}, {11000, 11019}, {15001, 15017}};
  int codes = 0;
  for (const auto& [first, last] : groups) {
    for (std::int32_t code = first; code <= last; ++code, ++codes) {
      const std::string text = textOf(code);
      EXPECT_EQ(text.rfind("Erro indeterminado", 0), std::string::npos) << code;
      EXPECT_GT(text.size(), std::string(" Erro ").size() + 5) << code;
    }
  }
  EXPECT_EQ(codes, 186);
  for (std::int32_t code : {3, 999, 1013, 8097, 11020, 15000, 15018}) {
    EXPECT_EQ(textOf(code), "Erro indeterminado Erro " + std::to_string(code));
  }
}

}  // namespace
}  // namespace elgindrv
