// The opening's state, the options, the settings' order and a byte that
// does not go out, through DriverProc.
#include <string>

#include "elgin_fixture.h"

namespace elgindrv {
namespace {

using OpenSendTest = ElginTest;

std::string lastParams(const sim::Simulator& s, const std::string& name) {
  std::string params;
  for (const sim::Request& r : s.requests())
    if (r.name == name) params = r.params;
  return params;
}

// Every opening makes the supervisor the operator ("1"), so readings,
// reductions and cancellations carry an operator from the start.
TEST_F(OpenSendTest, TheSupervisorIsTheOperatorFromTheOpening) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "EmiteLeituraX"), "Operador=\"1\"");
  send(DrvFISCAL_Supervisor, param("77"), param("Ana"));
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_EQ(lastParams(simulator, "EmiteLeituraX"), "Operador=\"77\"");
}

TEST_F(OpenSendTest, OnlyTheIdentificationOptionIsTaken) {
  ASSERT_EQ(abre(), 0);
  const std::int32_t on = 1;
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&on)), OPCAO_IDENTIFICACAO);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_NOMEPAGAMENTO, 0), 0);
  EXPECT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_EVENTOS, 0), 0);
}

// The section is written in the order of its keys, GerarTrace among them.
TEST_F(OpenSendTest, TheSettingsAreWrittenInTheirOrder) {
  ASSERT_EQ(host->install(), 1);
  const std::string ini = checkout->readFile("korvanix.ini");
  const char* keys[] = {"Invertida=",         "Cheque=",          "VendeEAN=",
                        "TimeOutRX=",         "TituloVinculado=", "ModalidadeVinculado=",
                        "BMapeiaModalidade=", "BMapeamento=",     "BMapeamentoLogger=",
                        "SemDesconto=",       "GerarTrace=",      "CortarPapel=",
                        "LinhasEntreCupons="};
  std::size_t at = ini.find("[ecfelgin2]");
  ASSERT_NE(at, std::string::npos) << ini;
  for (const char* key : keys) {
    const std::size_t next = ini.find(std::string("\n") + key, at);
    ASSERT_NE(next, std::string::npos) << key << "\n" << ini;
    at = next + 1;
  }
}

// kxaux's byte send answers 1 or 0. A byte that did not go out ends the try
// at once (the rest of the frame is not sent), and the next try comes after
// the pause, not after the command's whole time-out.
TEST_F(OpenSendTest, AByteThatDoesNotGoOutEndsTheTryAtOnce) {
  ASSERT_EQ(abre(), 0);
  const std::size_t runs = runCount("EmiteLeituraX");
  com1.failWrite(5);
  const std::uint32_t start = clock.now();
  ASSERT_EQ(send(DrvFISCAL_LeituraX), 0) << errorText();
  EXPECT_LT(clock.now() - start, 5000u);
  EXPECT_EQ(runCount("EmiteLeituraX"), runs + 1);
}

}  // namespace
}  // namespace elgindrv
