// The printer exchange's trace lines, byte dumps and errors written to the
// driver's logs under its tag, through DriverProc with the trace on.
#include "kx/testing/log_reader.h"
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

bool anyHolds(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class ExchangeLogsTest : public Pos4000Test {
 protected:
  std::string setupIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nPortaDeComunicacao=COM1:9600,E,8,1\r\nGerarTrace=1\r\n";
  }
};

TEST_F(ExchangeLogsTest, TracesDumpsAndErrorsGoToTheLogsUnderTheTag) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  // A price no amount field holds: the item's command cannot be built.
  EXPECT_NE(sell(HostItem("ARROZ", "1", 1, 1e15, '1')), 0);
  ASSERT_EQ(send(DrvFISCAL_Fecha), 0);

  const auto trace = kx::testing::decodeLog(checkout->readFile("logerros/trace.017"));
  ASSERT_TRUE(trace.ok()) << trace.error;
  EXPECT_TRUE(anyHolds(trace.lines, ">Protocolo: Comando 3"))
      << ::testing::PrintToString(trace.lines);
  EXPECT_TRUE(anyHolds(trace.lines, "IT1"));
  EXPECT_TRUE(anyHolds(trace.lines, ">TX"));
  EXPECT_TRUE(anyHolds(trace.lines, "<RX"));
  const auto errors = kx::testing::decodeLog(checkout->readFile("logerros/erro.017"));
  ASSERT_TRUE(errors.ok()) << errors.error;
  EXPECT_TRUE(anyHolds(errors.lines, "Campo invalido: comando nao enviado"))
      << ::testing::PrintToString(errors.lines);
  EXPECT_TRUE(anyHolds(errors.lines, "IT1"));
}

}  // namespace
}  // namespace pos4000drv
