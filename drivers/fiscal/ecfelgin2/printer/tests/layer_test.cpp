#include "kx/ecfelgin2/command_layer.h"

#include "kx/fiscal/messages.h"
#include "printer_fixture.h"

namespace elgintest {
namespace {

using kx::ecfelgin2::CommandLayer;

class LayerTest : public PrinterTest {
 protected:
  explicit LayerTest(sim::Options o = {}) : PrinterTest(std::move(o)) {}
  CommandLayer layer{protocol};

  std::vector<std::string> printed() const {
    std::vector<std::string> texts;
    for (const std::string& e : simulator.journal())
      if (e.rfind("texto ", 0) == 0) texts.push_back(e.substr(6));
    return texts;
  }
};

TEST_F(LayerTest, TheStateFollowsTheIndicatorBitsInOrder) {
  EXPECT_EQ(layer.ReadState(), TERMINAL_FECHADO);
  protocol.params().clear();
  ASSERT_TRUE(protocol.ExecCommand("AbreCupomFiscal", 1000));
  EXPECT_EQ(layer.ReadState(), TERMINAL_VENDAEMANDAMENTO);
  protocol.params().clear();
  ASSERT_TRUE(protocol.ExecCommand("CancelaCupom", 1000));
  EXPECT_EQ(layer.ReadState(), TERMINAL_ABERTO);
  simulator.inject({sim::FaultKind::kLineDead, "", 1, 1, 0, 60000});
  EXPECT_EQ(layer.ReadState(), DRVRET_NAOPRONTO);
}

TEST_F(LayerTest, RegistersReadTheirTypes) {
  simulator.setInteger("CRZ", 1234);
  EXPECT_EQ(layer.readInteger("CRZ"), 1234);
  EXPECT_EQ(layer.readText("Modelo"), "Logger II");
  REGDATA d{};
  ASSERT_TRUE(layer.readDate("Data", &d));
  EXPECT_EQ(d.year, 2026);
  EXPECT_FALSE(layer.readInteger("NaoExiste"));
}

class NoCashTest : public LayerTest {
 protected:
  static sim::Options options() {
    sim::Options o;
    o.methods = {{0, {"Cartao", true}}, {2, {"Cheque", false}}};
    return o;
  }
  NoCashTest() : LayerTest(options()) {}
};

TEST_F(NoCashTest, TheFirstFreeMethodBecomesCashWhenAsked) {
  ASSERT_TRUE(layer.ReadPaymentMethods(false));
  EXPECT_EQ(layer.cashMethod(), kx::ecfelgin2::kNoCashMethod);
  EXPECT_TRUE(layer.linked(0));
  EXPECT_FALSE(layer.linked(2));
  ASSERT_TRUE(layer.ReadPaymentMethods(true));
  EXPECT_EQ(layer.cashMethod(), 1);
  EXPECT_TRUE(layer.linked(1));
}

TEST_F(LayerTest, LinesGatherInBlocksOfAt482Characters) {
  ASSERT_TRUE(layer.AppendLine(0, "abc"));
  ASSERT_TRUE(layer.AppendLine(IMP_FIMLINHA, "def"));
  ASSERT_TRUE(layer.AppendLine(IMP_FIMLINHA, nullptr));  // an empty line is one blank
  EXPECT_EQ(layer.block(), "abcdef\\n \\n");
  EXPECT_TRUE(printed().empty());
  // 99 characters end the line without IMP_FIMLINHA; it is cut at 48.
  ASSERT_TRUE(layer.AppendLine(0, std::string(120, 'x').c_str()));
  EXPECT_FALSE(layer.linePending());
  EXPECT_EQ(layer.block(), "abcdef\\n \\n" + std::string(48, 'x') + "\\n");
  ASSERT_TRUE(layer.FlushText());
  ASSERT_EQ(printed().size(), 1u);
  EXPECT_TRUE(layer.block().empty());
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(layer.AppendLine(IMP_FIMLINHA, std::string(48, 'y').c_str()));
  ASSERT_TRUE(layer.FlushText());
  const auto texts = printed();
  ASSERT_EQ(texts.size(), 3u);  // 9 lines of 50 fit a block, 3 go in the next
  EXPECT_EQ(texts[1].size(), 9u * 50u);
  EXPECT_EQ(texts[2].size(), 3u * 50u);
}

// Each finished line as the block carries it: 48 columns at most, trailing
// blanks gone (the first character stays), TOTAL masked, accents folded, a
// backslash written '/', then the two characters backslash and n.
TEST_F(LayerTest, FinishedLinesAreCutMaskedFoldedAndEndedByBackslashN) {
  struct Row {
    const char* text;  // null: the line is only finished
    const char* line;
  };
  const std::string longText = std::string(47, 'a') + "bcd";
  const std::string longLine = std::string(47, 'a') + "b\\n";
  const Row rows[] = {
      {"Total \x87 a\\b", "T@TAL c a/b\\n"},
      {"abc   ", "abc\\n"},
      {"", " \\n"},
      {nullptr, " \\n"},
      {"  x", "  x\\n"},
      {longText.c_str(), longLine.c_str()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    layer.clearText();
    ASSERT_EQ(layer.printLine(row.text, IMP_FIMLINHA), 0);
    EXPECT_EQ(layer.block(), row.line);
  }
}

}  // namespace
}  // namespace elgintest

namespace elgintest {
namespace {

// Texts that bring the pending line to 99 characters finish it at once,
// without IMP_FIMLINHA; what passes 99 characters is cut off.
TEST_F(LayerTest, APendingLineOf99CharactersIsFinishedAtOnce) {
  ASSERT_TRUE(layer.AppendLine(0, std::string(60, 'a').c_str()));
  EXPECT_TRUE(layer.linePending());
  EXPECT_EQ(layer.block(), "");
  ASSERT_TRUE(layer.AppendLine(0, std::string(60, 'b').c_str()));
  EXPECT_FALSE(layer.linePending());
  EXPECT_EQ(layer.block(), std::string(48, 'a') + "\\n");
}

}  // namespace
}  // namespace elgintest
