// The fault walk: one whole coupon, sent as a host sends it, with one link
// or power fault struck at each exchange with the printer in turn. The host
// sends a failed message again, as it would; afterwards the printer's
// journal must hold every item, payment and document exactly once, and the
// driver's counts, pending report and day state must agree with the
// printer.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

// How often a host sends a failed message before it gives up, and how long
// the operator takes between two tries (a printer that lost its power is
// back by then).
constexpr int kHostTries = 4;
constexpr std::uint32_t kOperatorPauseMs = 5000;

// The commands whose journal must come out the same as in a clean run:
// everything that opens, fills, pays or ends a fiscal document.
bool changesTheCoupon(std::uint8_t command) {
  switch (command) {
    case 8:
    case 141:
    case 142:
    case 147:
    case 153:
    case 154:
    case 157:
    case 158:
    case 178:
    case 180:
    case 185:
    case 188:
    case 189:
    case 193:
      return true;
    default:
      return false;
  }
}

std::vector<sim::RunCommand> couponJournal(const sim::Simulator& simulator) {
  std::vector<sim::RunCommand> journal;
  for (const auto& run : simulator.commandsRun()) {
    if (changesTheCoupon(run.command)) journal.push_back(run);
  }
  return journal;
}

bool same(const std::vector<sim::RunCommand>& a, const std::vector<sim::RunCommand>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.command == y.command && x.data == y.data;
  });
}

std::string describe(const std::vector<sim::RunCommand>& journal) {
  std::ostringstream text;
  for (const auto& run : journal) text << static_cast<int>(run.command) << ' ';
  return text.str();
}

const char* const kRegisters[] = {"GT",  "VENDABRUTA", "CANCEL", "DESCONTO", "COO",  "T20",
                                  "T21", "F",          "PG60",   "PG61",     "PG62", "GNF"};

// The change the printer gave: its lines that start with "TROCO".
std::size_t changeLines(const sim::Simulator& simulator) {
  return static_cast<std::size_t>(
      std::count_if(simulator.printed().begin(), simulator.printed().end(),
                    [](const std::string& line) { return line.rfind("TROCO", 0) == 0; }));
}

// One checkout with its printer, fresh for every walk step: the printer's
// day is open and devstat.ini says so.
class CouponRun final : public Pos4000Test {
 public:
  CouponRun() : Pos4000Test(openDay()) {
    // The day's opening defined the receipt register, as it does.
    simulator.defineRegister(40, "RECEBIMENTO");
  }
  ~CouponRun() override { TearDown(); }
  void TestBody() override {}

  // In `folder` when one is given (with the day state of a fresh
  // checkout), which then holds this run's folder.
  void start(std::shared_ptr<kx::testing::CheckoutFixture>* folder = nullptr) {
    if (folder != nullptr && *folder) {
      checkout = *folder;
      checkout->writeFile("devstat.ini", devstatIni());
    }
    SetUp();
    if (folder != nullptr) *folder = checkout;
    ASSERT_EQ(abre(), 0) << errorText();
  }
  using Pos4000Test::clock;
  using Pos4000Test::simulator;

  // The host's side of a failed message: the same message again.
  std::int32_t retried(const std::function<std::int32_t()>& message, int* tries) {
    std::int32_t result = message();
    for (*tries = 1; result != 0 && *tries < kHostTries; ++*tries) {
      clock.advance(kOperatorPauseMs);
      result = message();
    }
    return result;
  }

  // The coupon. Empty when every message went through, else what failed.
  std::string runCoupon() {
    const HostItem rice("ARROZ 5KG", "123", 2, 10.00, '1');
    const HostItem beans("FEIJAO", "456", 1, 8.50, '2', 0.50);
    const HostItem soda("REFRIGERANTE", "789", 1, 5.00, 'F');
    const HostItem milk("LEITE", "22", 1, 4.00, '1');
    // 41.00 paid for 31.00: the cash leaves 10.00 of change.
    const HostSale sale(31.00, 1.00, {{2, 0, "CHEQUE", 11.00}, {1, 0, "DINHEIRO", 30.00}});
    double cancelled = 0;
    const struct {
      const char* name;
      std::function<std::int32_t()> message;
    } steps[] = {
        {"AbreCupom", [&] { return send(DrvFISCAL_AbreCupom); }},
        {"VendeItem ARROZ", [&] { return sell(rice); }},
        {"VendeItem FEIJAO", [&] { return sell(beans); }},
        {"VendeItem REFRIGERANTE", [&] { return sell(soda); }},
        {"CancelaItem", [&] { return send(DrvFISCAL_CancelaItem, param(&cancelled)); }},
        {"VendeItem LEITE", [&] { return sell(milk); }},
        {"items kept", [&] { return readRegister(TIPOREG_ITENS) == 4 ? 0 : -100; }},
        {"FechaCupom", [&] { return close(sale); }},
    };
    for (const auto& step : steps) {
      int tries = 0;
      const std::int32_t result = retried(step.message, &tries);
      if (result != 0) {
        return std::string(step.name) + " answers " + std::to_string(result) + " after " +
               std::to_string(tries) + " tries (" + errorText() + ")";
      }
    }
    if (cancelled != 5.00) return "CancelaItem gave " + std::to_string(cancelled);
    return "";
  }

  // What must agree with the printer once the coupon is through; empty when
  // everything does. The host asks as it always does, sending again what
  // failed (the line may still be down from the fault).
  std::string disagreements() {
    std::ostringstream out;
    int tries = 0;
    if (simulator.docState() != sim::kDocNone) {
      out << "the printer's document state is " << int{simulator.docState()} << "; ";
    }
    if (const double items = readRegister(TIPOREG_ITENS); items != 0) {
      out << "the driver still counts " << items << " items; ";
    }
    // The registers the host reads agree with the printer's.
    const struct {
      std::int32_t tipo;
      const char* name;
      double divisor;
    } registers[] = {{TIPOREG_COO, "COO", 1}, {TIPOREG_GT, "GT", 100}};
    for (const auto& r : registers) {
      double value = -1;
      FISCAL_REGISTRADOR reg{r.tipo, &value, nullptr};
      const double printer = static_cast<double>(simulator.value(r.name)) / r.divisor;
      if (retried([&] { return send(DrvFISCAL_LeRegistrador, param(&reg)); }, &tries) != 0 ||
          std::fabs(value - printer) > 0.001) {
        out << "the driver reads " << r.name << " " << value << ", the printer has " << printer
            << "; ";
      }
    }
    std::int32_t state = -1;
    retried(
        [&] {
          state = send(DrvFISCAL_Estado);
          return std::min(state, std::int32_t{0});
        },
        &tries);
    if (state != TERMINAL_ABERTO || !dayOpenInDevstat() || !simulator.dayOpen()) {
      out << "the day is not open everywhere (state " << state << ", " << devstat() << "); ";
    }
    // The coupon just closed is pending: its linked receipt opens on it.
    if (retried([&] { return send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_VINCULADO); }, &tries) != 0 ||
        simulator.docState() != sim::kDocLinkedReceipt) {
      out << "no linked receipt opens on the coupon (" << errorText() << "); ";
    } else if (retried([&] { return send(DrvFISCAL_FechaNaoFiscal); }, &tries) != 0 ||
               simulator.docState() != sim::kDocNone) {
      out << "the linked receipt does not end (" << errorText() << "); ";
    }
    return out.str();
  }

 private:
  static sim::Options openDay() {
    sim::Options options;
    options.dayOpen = true;
    return options;
  }
  std::string devstatIni() const override {
    return "[ItautecPOS4000 V1.00]\r\nTerminalAberto=1\r\nNOrdemInicial=1\r\n";
  }
};

// What a clean run leaves, to hold every faulted run against.
struct CleanRun {
  unsigned blocksBefore = 0;  // new blocks before the coupon's first message
  unsigned exchanges = 0;     // new blocks the coupon takes
  std::vector<sim::RunCommand> journal;
  std::map<std::string, std::int64_t> registers;
  std::vector<sim::ReceivedBlock> blocks;  // the block of each exchange
};

const CleanRun& cleanRun() {
  static const CleanRun clean = [] {
    CleanRun c;
    CouponRun run;
    run.start();
    c.blocksBefore = run.simulator.newBlocks();
    const std::string failure = run.runCoupon();
    EXPECT_EQ(failure, "");
    c.exchanges = run.simulator.newBlocks() - c.blocksBefore;
    c.journal = couponJournal(run.simulator);
    for (const char* name : kRegisters) c.registers[name] = run.simulator.value(name);
    // Both payments as tendered, the change given once.
    EXPECT_EQ(c.registers["PG60"] + c.registers["PG61"] + c.registers["PG62"], 4100);
    EXPECT_EQ(changeLines(run.simulator), 1u);
    // Each new block, in order (a block sent again is the same exchange).
    unsigned seen = 0;
    for (const auto& block : run.simulator.received()) {
      if (block.isNew && ++seen > c.blocksBefore) c.blocks.push_back(block);
    }
    EXPECT_EQ(run.disagreements(), "");
    return c;
  }();
  return clean;
}

// Where a fault means something: the status after a command's ACK, the
// answer of a query.
enum class Struck { kEveryExchange, kCommands, kQueries };

struct FaultCase {
  const char* name;
  sim::FaultKind kind;
  unsigned times = 1;
  Struck struck = Struck::kEveryExchange;
  bool afterAck = false;
};

std::ostream& operator<<(std::ostream& out, const FaultCase& c) { return out << c.name; }

class CouponWalk : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CouponWalk, EveryExchangeStruckInTurn) {
  const CleanRun& clean = cleanRun();
  ASSERT_GT(clean.exchanges, 0u);
  ASSERT_EQ(clean.blocks.size(), clean.exchanges);
  const FaultCase& c = GetParam();
  // One checkout folder for the walk: every run loads the module afresh.
  std::shared_ptr<kx::testing::CheckoutFixture> folder;
  for (unsigned exchange = 1; exchange <= clean.exchanges; ++exchange) {
    const sim::ReceivedBlock& block = clean.blocks[exchange - 1];
    const std::uint8_t command = block.command;
    if (c.struck != Struck::kEveryExchange && block.query != (c.struck == Struck::kQueries)) {
      continue;
    }
    SCOPED_TRACE(std::string(c.name) + " at exchange " + std::to_string(exchange) + " (command " +
                 std::to_string(command) + ")");
    CouponRun run;
    run.start(&folder);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(run.simulator.newBlocks(), clean.blocksBefore);
    sim::Fault fault;
    fault.kind = c.kind;
    fault.command = sim::kAnyCommand;
    fault.occurrence = clean.blocksBefore + exchange;
    fault.times = c.times;
    fault.afterAck = c.afterAck;
    run.simulator.inject(fault);

    const std::string failure = run.runCoupon();
    run.simulator.clearFaults();
    EXPECT_EQ(failure, "");
    const auto journal = couponJournal(run.simulator);
    EXPECT_TRUE(same(journal, clean.journal))
        << "the printer ran " << describe(journal) << "\ninstead of " << describe(clean.journal);
    for (const char* name : kRegisters) {
      EXPECT_EQ(run.simulator.value(name), clean.registers.at(name)) << "register " << name;
    }
    EXPECT_EQ(changeLines(run.simulator), 1u);
    EXPECT_EQ(run.disagreements(), "");
  }
}

const FaultCase kFaults[] = {
    {"AckLostAfterExecution", sim::FaultKind::kAckLost},
    // No ACK to any of the six tries, though the printer ran the command.
    {"AckLostOnEveryTry", sim::FaultKind::kAckLost, 6},
    // Every try at the status fails: the driver cannot know what became of
    // the command the printer took.
    {"StatusCorrupt", sim::FaultKind::kStatusCorrupt, 3, Struck::kCommands},
    {"GarbageInsteadOfTheReply", sim::FaultKind::kEndlessGarbage},
    {"GarbageInsteadOfTheAnswer", sim::FaultKind::kEndlessGarbage, 1, Struck::kQueries, true},
    {"DsrDropped", sim::FaultKind::kDsrDropped},
    {"PowerLost", sim::FaultKind::kPowerLost},
};

INSTANTIATE_TEST_SUITE_P(Faults, CouponWalk, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pos4000drv
