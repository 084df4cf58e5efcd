// Messages no whole day reaches: the paper test, the item-total rule, the
// day state, the reading X when ready and the line feeds, through
// DriverProc against the simulated printer.
#include "dataregis_fixture.h"
#include "kx/testing/log_reader.h"

namespace dataregisdrv {
namespace {

class MessagesTest : public DataregisTest {
 protected:
  void SetUp() override {
    DataregisTest::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
  }
};

// This printer is never reported out of paper.
TEST_F(MessagesTest, TemPapelIsAlwaysOne) {
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
  simulator.setPaper(false);
  EXPECT_EQ(send(DrvFISCAL_TemPapel), 1);
}

TEST_F(MessagesTest, CalculaItemTruncates) {
  FISCAL_ITEM item{};
  item.Quantidade = 3;
  item.PrecoUnitario = 0.333;
  item.Desconto = 0.105;
  const std::size_t before = simulator.received().size();
  EXPECT_EQ(send(DrvFISCAL_CalculaItem, param(&item)), 0);
  EXPECT_DOUBLE_EQ(item.DescontoItem, 0.31);
  EXPECT_DOUBLE_EQ(item.TotalItem, 0.68);
  EXPECT_EQ(simulator.received().size(), before);
}

// Day closed 1, day open (state 'O') 2, a paper problem 0.
TEST_F(MessagesTest, EstadoDia) {
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 1);
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 2.00, '1')), 0) << errorText();
  ASSERT_EQ(close(HostSale(2.00, 0, {{1, 0, "DINHEIRO", 2.00}})), 0) << errorText();
  ASSERT_EQ(simulator.state(), 'O');
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 2);
  simulator.setPaper(false);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_EstadoDia), 0);
}

// With the check and a paper problem the reading is not asked for.
TEST_F(MessagesTest, LeituraXSePronto) {
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  const std::size_t readings = simulator.count(Kind::kDocument, "LEITURA X");
  simulator.setPaper(false);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), DRVRET_ERRO);
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEITURA X"), readings);
  simulator.setPaper(true);
  EXPECT_EQ(send(DrvFISCAL_LeituraXSePronto, 1), 0) << errorText();
  EXPECT_EQ(simulator.count(Kind::kDocument, "LEITURA X"), readings + 1);
}

// In a report: the pending text, then lines of 40 blanks; kind 2 feeds
// nothing.
TEST_F(MessagesTest, AvancaLinhas) {
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 1), 0) << errorText();
  const std::size_t before = simulator.count(Kind::kLine);
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 2), 0);
  EXPECT_EQ(simulator.count(Kind::kLine), before + 2);
  EXPECT_EQ(simulator.printed().back(), std::string(40, ' '));
  EXPECT_EQ(send(DrvFISCAL_AvancaLinhas, 2 | 2u << 16), 0);
  EXPECT_EQ(simulator.count(Kind::kLine), before + 2);
}

// The drawer Gaveta answers is the one of the last status any message read:
// a status it cannot read repeats that one.
TEST_F(MessagesTest, GavetaAnswersTheDrawerOfTheLastStatusRead) {
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 0), 1);
  ASSERT_TRUE(simulator.drawerOpen());
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);  // its status shows the drawer open
  sim::Fault silent;
  silent.kind = sim::FaultKind::kSilent;
  silent.occurrence = simulator.newFrames() + 1;
  silent.times = 2;  // both tries of the status read
  simulator.inject(silent);
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 1);
  simulator.closeDrawer();
  EXPECT_EQ(send(DrvFISCAL_Gaveta, 1), 0);
}

// After a failure to communicate the status is read again before the text
// is made: a printer that answers now with no error ('K', 75) gives that
// code, which has no text of its own.
TEST_F(MessagesTest, TheTextAfterACommunicationFailureGoesByTheStatusReadAgain) {
  sim::Fault silent;
  silent.kind = sim::FaultKind::kSilent;
  silent.occurrence = simulator.newFrames() + 1;
  silent.times = 2;
  simulator.inject(silent);
  EXPECT_EQ(send(DrvFISCAL_Estado), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro Dataregis 75: Indeterminado");
  // While it still does not answer, the failure itself is told.
  silent.occurrence = simulator.newFrames() + 1;
  silent.times = 4;  // Estado's status read and the one of the text
  simulator.inject(silent);
  EXPECT_EQ(send(DrvFISCAL_Estado), DRVRET_NAOPRONTO);
  EXPECT_EQ(errorText(), "Erro Dataregis 256: Erro de Comunicação Micro-Impressora");
}

class TracedTest : public DataregisTest {
 protected:
  std::string setupIni() const override {
    return "[DataregisFiscal4]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nGerarTrace=1\r\n";
  }
};

TEST_F(TracedTest, TheLogsCarryTheDriversTag) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);
  const auto trace = kx::testing::decodeLog(checkout->readFile("logerros/trace.017"));
  ASSERT_TRUE(trace.ok()) << trace.error;
  ASSERT_FALSE(trace.lines.empty());
  std::size_t tagged = 0;
  for (const auto& line : trace.lines) {
    tagged += line.find("DTR4") != std::string::npos;
    EXPECT_EQ(line.find("DT3"), std::string::npos) << line;
  }
  EXPECT_GT(tagged, 0u) << ::testing::PrintToString(trace.lines);
}

}  // namespace
}  // namespace dataregisdrv
