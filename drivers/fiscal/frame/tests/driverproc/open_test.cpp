// Opening and closing the printer port, and what the host hands over with it.
#include <gtest/gtest.h>

#include <cstring>

#include "fixture.h"

namespace fiscal_driver_test {
namespace {

using Opening = DriverTest;

TEST_F(Opening, OpensThePortChecksThePrinterAndSetsTheOperator) {
  EXPECT_EQ(abre(), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(query(ft::kOpenCount), 1);
  EXPECT_EQ(text(ft::kOperatorCode), "1");
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
}

TEST_F(Opening, ASecondOpeningOnlyCountsAndTheLastCloseCloses) {
  ASSERT_EQ(abre(), 0);
  ASSERT_EQ(query(ft::kOpenings), 1);
  EXPECT_EQ(abre(), 0);
  EXPECT_EQ(query(ft::kOpenings), 1) << "the printer is not touched again";
  EXPECT_EQ(com1.openCount(), 1u);
  EXPECT_EQ(query(ft::kOpenCount), 2);
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_TRUE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0);
  EXPECT_FALSE(com1.isOpen());
  EXPECT_EQ(send(DrvFISCAL_Fecha), 0) << "closing a closed port does nothing";
  EXPECT_EQ(query(ft::kOpenCount), 0);
}

TEST_F(Opening, APrinterThatDoesNotAnswerLeavesThePortClosed) {
  com1.setModemStatus(0);
  EXPECT_EQ(abre(), DRVRET_NAOPRONTO);
  EXPECT_FALSE(com1.isOpen());
  EXPECT_EQ(query(ft::kPortOpen), 0);
  EXPECT_EQ(query(ft::kOpenCount), 0);
  EXPECT_EQ(errorText(), "Dispositivo Não Está Pronto !");
}

TEST_F(Opening, APortThatCannotBeOpenedAnswersNoResource) {
  com1.setOpenError(kx::platform::kErrAccessDenied);
  EXPECT_EQ(abre(), DRVRET_SEMRECURSO);
  EXPECT_EQ(query(ft::kPortOpen), 0);
  EXPECT_EQ(errorText(), "Não Há Recurso Disponível no Sistema");
}

TEST_F(Opening, TakesTheFirst17BytesOfThePointOfSaleRecordAndNullKeepsThem) {
  EXPECT_EQ(text(ft::kCurrency), "R$");
  EXPECT_EQ(query(ft::kDecimals), 2);
  EXPECT_EQ(query(ft::kStore), 1);
  FISCAL_DADOSPDV dados{};
  std::memcpy(dados.Moeda, "US$$$", 5);  // all five bytes used, no NUL
  dados.Decimais = 3;
  dados.Loja = 12;
  ASSERT_EQ(abre(&dados), 0);
  EXPECT_EQ(text(ft::kCurrency), "US$$$");
  EXPECT_EQ(query(ft::kDecimals), 3);
  EXPECT_EQ(query(ft::kStore), 12);
  send(DrvFISCAL_Fecha);
  ASSERT_EQ(abre(nullptr), 0);
  EXPECT_EQ(query(ft::kStore), 12);
}

TEST_F(Opening, OperatorAndSupervisorKeepNineAndTwentyCharacters) {
  EXPECT_EQ(send(DrvFISCAL_Operador, param("1234567890"), param("Nome do Operador de Caixa")), 0);
  EXPECT_EQ(text(ft::kOperatorCode), "123456789");
  EXPECT_EQ(text(ft::kOperatorName), "Nome do Operador de ");
  EXPECT_EQ(send(DrvFISCAL_Operador, 0, param("Ana")), 0);
  EXPECT_EQ(text(ft::kOperatorCode), "123456789") << "a null code keeps the code";
  EXPECT_EQ(text(ft::kOperatorName), "Ana");
  EXPECT_EQ(send(DrvFISCAL_Supervisor, param("77"), 0), 0);
  EXPECT_EQ(text(ft::kSupervisorCode), "77");
  EXPECT_EQ(text(ft::kSupervisorName), "");
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(text(ft::kOperatorCode), "1") << "every opening starts with operator 1";
  EXPECT_EQ(text(ft::kOperatorName), "Ana");
}

TEST_F(Opening, OnlyASuccessfulOpeningStartsOverWithOperatorAndSupervisor1) {
  ASSERT_EQ(send(DrvFISCAL_Operador, param("55"), param("Ana")), 0);
  ASSERT_EQ(send(DrvFISCAL_Supervisor, param("77"), param("Bia")), 0);
  send(ft::kFailNextInit, 1);
  ASSERT_NE(abre(), 0);
  EXPECT_EQ(text(ft::kOperatorCode), "55") << "a failed opening keeps the operator";
  EXPECT_EQ(text(ft::kSupervisorCode), "77") << "and the supervisor";
  ASSERT_EQ(abre(), 0);
  EXPECT_EQ(text(ft::kOperatorCode), "1");
  EXPECT_EQ(text(ft::kSupervisorCode), "1");
  EXPECT_EQ(text(ft::kOperatorName), "Ana") << "names are kept";
  EXPECT_EQ(text(ft::kSupervisorName), "Bia");
}

// The identification is back on at every opening, even one whose printer
// does not answer; the operator waits for a successful one.
TEST_F(Opening, IdentificationIsBackOnBeforeThePrinterIsChecked) {
  const std::int32_t off = 0;
  ASSERT_EQ(send(DrvFISCAL_DefineOpcao, OPCAO_IDENTIFICACAO, param(&off)), OPCAO_IDENTIFICACAO);
  ASSERT_EQ(send(DrvFISCAL_Operador, param("55"), 0), 0);
  send(ft::kFailNextInit, 1);
  ASSERT_EQ(abre(), DRVRET_NAOPRONTO);
  EXPECT_EQ(query(ft::kIdentification), 1);
  EXPECT_EQ(text(ft::kOperatorCode), "55");
}

TEST_F(Opening, TheWaitStepCallsTheHostBetweenPolls) {
  clock.setStepPerRead(1);
  const std::int32_t polls = send(ft::kWait, 500);
  EXPECT_GT(polls, 0);
  EXPECT_LT(polls, 1000000) << "the wait ended";
  EXPECT_EQ(host->idleCalls(), static_cast<std::uint32_t>(polls));
  EXPECT_EQ(host->idleCallsOutsideMessages(), 0u);
}

TEST_F(Opening, WithoutAnIdleCallbackTheWaitPumpsMessagesItself) {
  host->finish();
  load(kx::testing::ModuleHost::LoadInfo::kNone);
  clock.setStepPerRead(1);
  const std::int32_t polls = send(ft::kWait, 500);
  EXPECT_GT(polls, 0);
  EXPECT_LT(polls, 1000000);
  EXPECT_EQ(host->idleCalls(), 0u);
}

TEST_F(Opening, ALaterLoadWithANullCallbackRemovesIt) {
  send(DM_LOAD, 0, param(nullptr));
  DRVLOADINFO info{};
  info.Size = 8;
  info.Idle = nullptr;
  ASSERT_EQ(send(DM_LOAD, 0, param(&info)), 1);
  clock.setStepPerRead(1);
  send(ft::kWait, 100);
  EXPECT_EQ(host->idleCalls(), 0u);
}

}  // namespace
}  // namespace fiscal_driver_test
