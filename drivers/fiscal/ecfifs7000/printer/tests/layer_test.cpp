// The command layer against the simulated printer: status, registers, the
// tax table, the non-fiscal names, line printing and document waits.
#include "kx/ecfifs7000/command_layer.h"
#include "kx/fiscal/messages.h"
#include "printer_fixture.h"

namespace ifstest {
namespace {

using kx::ecfifs7000::CommandLayer;
using kx::testing::Bytes;

// The host's side of the day, kept apart from the simulator's. It starts closed while the
// simulated printer's day is open, so a test can make the two disagree and then agree by setting
// open.
class FakeDay : public kx::ecfifs7000::DayLink {
 public:
  bool terminalAberto() const override { return open; }
  void setTerminalAberto(bool o) override {
    open = o;
    ++writes;
  }
  bool receiving() const override { return false; }
  double firstDocument() const override { return 0; }
  bool open = false;
  int writes = 0;
};

class LayerTest : public PrinterTest {
 protected:
  LayerTest() : PrinterTest(options()) {}
  // Static because the constructor calls it to build the argument of the base class, before any
  // member of this class exists.
  static sim::Options options() {
    sim::Options o;
    o.dayOpen = true;
    return o;
  }
  // A failed ASSERT here leaves only this helper, and the calling test goes on. The twelve-digit
  // field 000000000300 is the 3.00 that the register test later expects in the total and under tax
  // '1'.
  void sell() {
    ASSERT_TRUE(protocol.commandChecked(17, ""));
    const std::string item = std::string("0000000000002") + "0002000" + "000000150" +
                             "000000000300" + "FEIJAO                  " + "T01";
    ASSERT_TRUE(protocol.commandChecked(1, item.c_str()));
  }
  FakeDay day;
  // Declared after day, which it is built on; the layer sees later changes of day.open.
  CommandLayer layer{protocol, day};
};

TEST_F(LayerTest, TheStateFollowsTheDayAndTheOpenCoupon) {
  ASSERT_TRUE(layer.fullStatus());
  EXPECT_EQ(layer.state(), TERMINAL_FECHADO);  // the host did not open the day
  day.open = true;
  ASSERT_TRUE(layer.fullStatus());
  EXPECT_EQ(layer.state(), TERMINAL_ABERTO);
  EXPECT_EQ(layer.daylightSaving(), 3);
  sell();
  ASSERT_TRUE(layer.fullStatus());
  EXPECT_EQ(layer.state(), TERMINAL_VENDAEMANDAMENTO);
  EXPECT_TRUE(traced("Vendendo Status=P, Trn= VENDAS "));
}

TEST_F(LayerTest, RegistersAreReadOnceUntilTheNextCommand) {
  sell();
  ASSERT_TRUE(protocol.commandChecked(10, "01000000000300"));
  ASSERT_TRUE(protocol.commandChecked(12, "SN"));
  ASSERT_TRUE(layer.readRegisters(false));
  EXPECT_DOUBLE_EQ(layer.registers().gt, 3.00);
  EXPECT_DOUBLE_EQ(layer.registers().coo, 1);
  EXPECT_DOUBLE_EQ(layer.taxTotal('1'), 3.00);
  EXPECT_DOUBLE_EQ(layer.taxTotal('@'), 0);
  EXPECT_EQ(layer.registers().serial, "SW7000123");
  // Every exchange moves the protocol's command counter, which makes registers stamped earlier out
  // of date. Nothing is sent between the two reads, so the second must add no request.
  const auto requests = simulator.received().size();
  ASSERT_TRUE(layer.readRegisters(false));
  EXPECT_EQ(simulator.received().size(), requests);
}

TEST_F(LayerTest, TheTaxTableKeepsSlotsWhoseCodeBeginsWithT) {
  ASSERT_TRUE(layer.readTaxRates());
  EXPECT_EQ(layer.taxSlot(0).code, "T01");
  EXPECT_EQ(layer.taxSlot(0).percent, 1800u);
  EXPECT_EQ(layer.taxSlot(2).percent, 700u);
  EXPECT_EQ(layer.taxSlot(3).code, "   ");
  EXPECT_EQ(layer.taxSlot(3).percent, 0u);
}

// A rate field that is not four digits is no rate: "-999" read as a
// negative number and became a rate of millions of percent. The first table
// page literally, its T01 entry damaged, then the other two pages as sent.
TEST_F(LayerTest, ATaxEntryWhosePercentIsNotFourDigitsIsUnused) {
  const std::string firstPage =
      ".+0001000000000000000000000000000000000000000000T01-999T021200T030700   }";
  const std::string otherPage = ".+00020T041800   0000   0000   0000   0000   0000   0000}";
  int page = 0;
  // A '}' closes each request, so exactly one page answers each: page is 0 for the first request,
  // and the later ones get the other page.
  com.onWire([&](std::uint8_t b) {
    if (b != '}') return;
    const std::string& answer = page++ == 0 ? firstPage : otherPage;
    com.send(Bytes(answer.begin(), answer.end()), 5);
  });
  ASSERT_TRUE(layer.readTaxRates());
  EXPECT_EQ(layer.taxSlot(0).code, "   ");
  EXPECT_EQ(layer.taxSlot(0).percent, 0u);
  // The damaged neighbour must not shift or spoil the entries after it: T021200 still splits into
  // code T02 and rate 1200.
  EXPECT_EQ(layer.taxSlot(1).code, "T02");
  EXPECT_EQ(layer.taxSlot(1).percent, 1200u);
  EXPECT_EQ(layer.taxSlot(4).code, "T04");
  EXPECT_EQ(layer.taxSlot(4).percent, 1800u);
}

TEST_F(LayerTest, TheReceiptNamesAreFound) {
  ASSERT_TRUE(layer.readReceiptNames(false));
  // The count starts at -1 with the first name.
  EXPECT_EQ(layer.receiptIndex(), 1);
  EXPECT_EQ(layer.paymentIndex(), 3);
}

TEST_F(LayerTest, ALineIsEndedWhenThePendingTextReaches99) {
  const std::string forty(40, 'a');
  ASSERT_TRUE(layer.printLine(forty.c_str(), 0));
  ASSERT_TRUE(layer.printLine(forty.c_str(), 0));
  // Two texts make 80 pending characters, still below 99, so nothing may be on the wire yet. The
  // third makes 120 and forces one request, whose text is 48 characters long.
  EXPECT_TRUE(simulator.received().empty());
  ASSERT_TRUE(layer.printLine(forty.c_str(), 0));
  ASSERT_EQ(simulator.received().size(), 1u);
  EXPECT_EQ(simulator.received()[0], "080" + std::string(48, 'a'));
}

TEST_F(LayerTest, AClosingBraceIsNeverPrintedAndABlankLineKeepsOneBlank) {
  ASSERT_TRUE(layer.printLine("a}b", IMP_FIMLINHA));
  ASSERT_TRUE(layer.printLine("", IMP_FIMLINHA));
  // Both calls send at once because IMP_FIMLINHA ends the line. The recorded requests start with
  // the two-digit command, 08, then its data; the '}' became ')' since it would end the request
  // early.
  EXPECT_EQ(simulator.received(), (std::vector<std::string>{"080a)b", "080 "}));
}

TEST_F(LayerTest, TwelveLinesAreFedAsNineAndThree) {
  layer.feedLines(12);
  // The feed count is a single digit after the 9, so one request feeds nine lines at most and 12
  // goes out as 9 and 3.
  EXPECT_EQ(simulator.received(), (std::vector<std::string>{"0899", "0893"}));
}

TEST_F(LayerTest, TheWaitEndsWhenTheDocumentEndsInVirtualTime) {
  ASSERT_TRUE(protocol.commandChecked(13, "N"));
  const auto before = now();
  // The fault is tied to command 14, so the first wait, for the document of command 13, is not
  // slowed by it. Only the second wait has to last the 20000 ms.
  simulator.inject({sim::FaultKind::kSlowEnd, 14, 1, 1, {}, 20000});
  EXPECT_TRUE(layer.waitDocument("LEIT. X "));
  ASSERT_TRUE(protocol.command(14, "N171226"));
  EXPECT_TRUE(layer.waitDocument("REDUCAO "));
  // Measured on the virtual clock, so the twenty seconds cost no real time. A wait that returned
  // before the document's end would fall short here.
  EXPECT_GE(now() - before, 20000u);
  EXPECT_FALSE(simulator.dayOpen());
}

}  // namespace
}  // namespace ifstest
