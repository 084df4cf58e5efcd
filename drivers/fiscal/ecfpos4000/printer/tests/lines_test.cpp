// Line assembly: fields, the pending line, TOTAL, feeds and the recovery
// from a line feed error.
#include "kx/fiscal/text.h"
#include "layer_fixture.h"

namespace pos4000test {
namespace {

namespace ecf = kx::ecfpos4000;
using sim::Fault;
using sim::FaultKind;

const std::string kFifty = "0123456789ABCDEFGHIJ0123456789abcdefghij0123456789";

TEST(AlignedField, CentresAndRightAlignsInFortyColumns) {
  EXPECT_EQ(ecf::alignedField("ABC", IMP_CENTRALIZA),
            std::string(18, ' ') + "ABC" + std::string(19, ' '));
  EXPECT_EQ(ecf::alignedField("ABC", IMP_DIREITA), std::string(37, ' ') + "ABC");
  EXPECT_EQ(ecf::alignedField("ABC", IMP_FIMLINHA), "ABC");
}

TEST(AlignedField, ATextWithTheWideMarkUsesTwentyColumns) {
  const std::string wide = "\x05WIDE";
  EXPECT_EQ(ecf::alignedField(wide, IMP_DIREITA), std::string(16, ' ') + wide.substr(0, 4));
  EXPECT_EQ(ecf::alignedField(wide, IMP_CENTRALIZA),
            std::string(8, ' ') + wide + std::string(7, ' '));
}

TEST(AlignedField, ALongTextStartsInTheFirstColumnAndIsCut) {
  EXPECT_EQ(ecf::alignedField(kFifty, IMP_CENTRALIZA), kFifty.substr(0, 40));
  EXPECT_EQ(ecf::alignedField(kFifty, IMP_DIREITA), kFifty.substr(0, 40));
}

TEST(LineToPrint, LaysTheTextIn48ColumnsWithoutTrailingBlanks) {
  EXPECT_EQ(ecf::lineToPrint(kFifty), kFifty.substr(0, 48));
  EXPECT_EQ(ecf::lineToPrint("AB   "), "AB");
  EXPECT_EQ(ecf::lineToPrint(""), " ");
  EXPECT_EQ(ecf::lineToPrint("   "), " ");
  EXPECT_EQ(ecf::lineToPrint("Subtotal total"), "SubT@TAL T@TAL");
}

TEST(MaskTotal, MasksEveryOccurrenceInAnyCaseKeepingTheLength) {
  EXPECT_EQ(kx::fiscal::MaskTotal("TOTALTOTAL"), "T@TALT@TAL");
  EXPECT_EQ(kx::fiscal::MaskTotal("toTal"), "T@TAL");
  EXPECT_EQ(kx::fiscal::MaskTotal("TOTA"), "TOTA");
  const std::string longText = std::string(100, 'x') + "total";
  EXPECT_EQ(kx::fiscal::MaskTotal(longText), std::string(100, 'x') + "T@TAL");
}

class LinesTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_EQ(layer.run(ecf::dotRequest(160)), ExecResult::kDone);
  }
};

TEST_F(LinesTest, ATextIsCollectedUntilTheLineEnds) {
  EXPECT_EQ(layer.printLine("VALOR: ", 0), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(130), 0u);
  EXPECT_EQ(layer.printLine("12,50", IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_TRUE(wasPrinted("VALOR: 12,50"));
  EXPECT_TRUE(layer.pendingLine().empty());
}

TEST_F(LinesTest, APendingTextThatReaches99CharactersEndsTheLine) {
  EXPECT_EQ(layer.printLine(std::string(60, 'a'), 0), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(130), 0u);
  EXPECT_EQ(layer.printLine(std::string(39, 'b'), 0), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(130), 1u);
  EXPECT_TRUE(wasPrinted(std::string(48, 'a')));
}

TEST_F(LinesTest, AlignmentAndWidthAsThePrinterGetsThem) {
  EXPECT_EQ(layer.alignLine(kFifty, IMP_CENTRALIZA | IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_EQ(layer.alignLine(kFifty, IMP_DIREITA | IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_EQ(layer.alignLine(kFifty, IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_EQ(layer.alignLine("FIM", IMP_DIREITA | IMP_FIMLINHA), ExecResult::kDone);
  const std::vector<std::string> expected = {kFifty.substr(0, 40), kFifty.substr(0, 40),
                                             kFifty.substr(0, 48), std::string(37, ' ') + "FIM"};
  const auto& printed = simulator.printed();
  ASSERT_GE(printed.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), printed.end() - 4));
}

TEST_F(LinesTest, TheWordTotalNeverReachesThePrinter) {
  EXPECT_EQ(layer.alignLine("Total a pagar", IMP_FIMLINHA), ExecResult::kDone);
  EXPECT_TRUE(wasPrinted("T@TAL a pagar"));
}

TEST_F(LinesTest, FeedingDiscardsThePendingTextAndPrintsEmptyLines) {
  layer.printLine("nunca", 0);
  EXPECT_EQ(layer.feedLines(3), ExecResult::kDone);
  EXPECT_EQ(simulator.timesRun(130), 3u);
  EXPECT_FALSE(wasPrinted("nunca"));
  EXPECT_EQ(countPrinted(""), 3u);
}

struct LineFeedCase {
  const char* name;
  std::string text;
  bool printed;
  std::vector<std::string> journal;
};

class LineFeedErrorTest : public LinesTest, public ::testing::WithParamInterface<LineFeedCase> {};

// Error 100: the line is printed again, split in two when long; when the
// printer had printed it anyway it appears twice, as the printer did it.
TEST_P(LineFeedErrorTest, RecoversByPrintingTheLineAgain) {
  const LineFeedCase& c = GetParam();
  simulator.inject(Fault{.kind = FaultKind::kLineError100, .command = 130, .printed = c.printed});
  const std::size_t before = simulator.printed().size();
  EXPECT_EQ(layer.alignLine(c.text, IMP_FIMLINHA), ExecResult::kDone);
  const std::vector<std::string> journal(simulator.printed().begin() + before,
                                         simulator.printed().end());
  EXPECT_EQ(journal, c.journal);
}

const std::string kThirtyFive = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFeedErrorTest,
    ::testing::Values(LineFeedCase{"ShortNotPrinted", "CURTA", false, {" ", "CURTA"}},
                      LineFeedCase{"ShortPrinted", "CURTA", true, {"CURTA", " ", "CURTA"}},
                      LineFeedCase{"LongNotPrinted",
                                   kThirtyFive,
                                   false,
                                   {kThirtyFive.substr(0, 30), kThirtyFive.substr(30)}}),
    [](const auto& info) { return info.param.name; });

TEST_F(LinesTest, OtherRefusalsAreNotRetried) {
  simulator.inject(Fault{.kind = FaultKind::kNak, .command = 130, .times = 0, .error = 35});
  EXPECT_EQ(layer.alignLine("PAPEL", IMP_FIMLINHA), ExecResult::kFailed);
  EXPECT_EQ(protocol.lastError(), 35);
  EXPECT_EQ(simulator.timesRun(130), 0u);
}

TEST_F(LinesTest, TheIdentificationLineIsPrintedOnItsOwn) {
  identity.operatorName = "JOSE";
  EXPECT_EQ(layer.run(ecf::printLineRequest(layer.identificationLine(false, "ANA"))),
            ExecResult::kDone);
  EXPECT_TRUE(wasPrinted("L:001  V:ANA Oper.:1-JOSE"));
}

}  // namespace
}  // namespace pos4000test
