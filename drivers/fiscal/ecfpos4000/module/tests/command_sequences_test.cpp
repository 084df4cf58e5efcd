// The printer commands some messages send, in order, written out from the
// message set: the reads that decide the day, the management report, the
// coupon cancellation; and a sale whose status cannot be read after the
// printer took it, a failure the host's retry does not sell twice.
#include <algorithm>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

sim::Options dayOpenToday() {
  sim::Options o;
  o.dayOpen = true;
  return o;
}

using Commands = std::vector<int>;

class CommandSequences : public Pos4000Test {
 protected:
  CommandSequences() : Pos4000Test(dayOpenToday()) {}

  // The commands of the blocks the printer received from `from` on, each
  // run of queue polls (command 2) counted as one.
  Commands commandsSince(std::size_t from) const {
    Commands out;
    const auto& blocks = simulator.received();
    for (std::size_t i = from; i < blocks.size(); ++i) {
      const int command = blocks[i].command;
      if (command == 2 && !out.empty() && out.back() == 2) continue;
      out.push_back(command);
    }
    return out;
  }
  static Commands first(const Commands& all, std::size_t n) {
    return Commands(all.begin(),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())));
  }
  void sale() {
    ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
    ASSERT_EQ(sell(HostItem("ARROZ", "1", 1, 10.00, '1')), 0) << errorText();
  }
};

class CommandSequencesDayOpen : public CommandSequences {
 protected:
  std::string devstatIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nTerminalAberto=1\r\n";
  }
};

// The day state says closed, the printer shows the day's sales: the day is
// open. At the opening: the status (3), no document (6), the grand total
// now (133 [1]) and at the day's start (135 [1]) differ: open, and nothing
// more is asked before the opening's own reads, the information record
// (10) and the model (1).
TEST_F(CommandSequences, ADayWithSalesIsOpenWhateverTheDayStateSays) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_FALSE(dayOpenInDevstat());
  sale();
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();
  reload();
  const std::size_t from = simulator.received().size();
  ASSERT_EQ(abre(), 0) << errorText();
  EXPECT_EQ(first(commandsSince(from), 6), (Commands{3, 6, 133, 135, 10, 1}));
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_ABERTO);
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), DRVRET_BLOQUEADO);
}

// After the reduction the day is closed and the next one opens.
TEST_F(CommandSequencesDayOpen, AfterTheReductionTheDayIsClosedAndTheNextOneOpens) {
  ASSERT_EQ(abre(), 0) << errorText();
  sale();
  ASSERT_EQ(close(HostSale(10.00, 0, {{1, 0, "DINHEIRO", 10.00}})), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ReducaoZ, 0), 0) << errorText();
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  clock.advance(24u * 60 * 60 * 1000);
  EXPECT_EQ(send(DrvFISCAL_Estado), TERMINAL_FECHADO);
  EXPECT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
  EXPECT_TRUE(simulator.dayOpen());
}

// The management report: the document state read once (6), command 8 and
// its status (3), then the queue let empty (2) within its 5000 ms.
TEST_F(CommandSequencesDayOpen, TheManagementReportReadsTheDocumentOnceAndWaitsForCommand8) {
  ASSERT_EQ(abre(), 0) << errorText();
  const std::size_t from = simulator.received().size();
  ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  EXPECT_EQ(first(commandsSince(from), 4), (Commands{6, 8, 3, 2}));
}

// The cancellation of an open coupon: the status (3), the document state
// read once (6), the cancellations (133) and the coupon's total (138)
// before command 154.
TEST_F(CommandSequencesDayOpen, TheCancellationReadsTheDocumentOnce) {
  ASSERT_EQ(abre(), 0) << errorText();
  sale();
  const std::size_t from = simulator.received().size();
  double out = 0;
  ASSERT_EQ(send(DrvFISCAL_CancelaCupom, param(&out)), 0) << errorText();
  EXPECT_EQ(first(commandsSince(from), 5), (Commands{3, 6, 133, 138, 154}));
  EXPECT_DOUBLE_EQ(out, 10.00);
}

struct UnknownCase {
  const char* name;
  sim::Fault fault;                // its occurrence counted from the sale's blocks on
  std::vector<std::string> texts;  // of the failed sales, in order
};

std::ostream& operator<<(std::ostream& out, const UnknownCase& c) { return out << c.name; }

class SaleStatusUnknown : public CommandSequencesDayOpen,
                          public ::testing::WithParamInterface<UnknownCase> {};

// The printer took the item (ACK), then its status cannot be read: the sale
// fails (-4, 257), and the host's retry goes as the same block, which the
// printer knows: the item is sold once. When the power failed meanwhile,
// the retry is first refused for the power failure (234).
TEST_P(SaleStatusUnknown, TheSaleFailsAndItsRetrySellsOnce) {
  ASSERT_EQ(abre(), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_AbreCupom), 0) << errorText();
  sim::Fault f = GetParam().fault;
  f.occurrence += simulator.newBlocks(static_cast<std::uint8_t>(f.command));
  simulator.inject(f);
  const HostItem item("ARROZ", "1", 1, 10.00, '1');
  for (const std::string& text : GetParam().texts) {
    EXPECT_EQ(sell(item), DRVRET_NAOPRONTO);
    EXPECT_EQ(errorText(), text);
    EXPECT_EQ(simulator.timesRun(193), 1u);
    clock.advance(3000);
  }
  EXPECT_EQ(sell(item), 0) << errorText();
  EXPECT_EQ(simulator.timesRun(193), 1u);
  EXPECT_EQ(readRegister(TIPOREG_ITENS), 1);
  EXPECT_EQ(simulator.value("T20"), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaleStatusUnknown,
    ::testing::Values(
        UnknownCase{"StatusCorrupt",
                    sim::Fault{.kind = sim::FaultKind::kStatusCorrupt, .command = 193, .times = 3},
                    {"Erro Itautec 257: Falha Comunicação Micro-Impressora"}},
        UnknownCase{
            "PowerFailureWhileTheStatusIsAsked",
            sim::Fault{.kind = sim::FaultKind::kPowerLost, .command = 3, .durationMs = 1500},
            {"Erro Itautec 257: Falha Comunicação Micro-Impressora",
             "Erro Itautec 234: Queda de Energia"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pos4000drv
