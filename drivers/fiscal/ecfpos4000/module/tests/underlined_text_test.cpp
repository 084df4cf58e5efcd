// Host texts sent with a dash line under them (IMP_TRACO) through DriverProc:
// the text is a line of its own, then the dashes as long as the text.
#include "pos4000_fixture.h"

namespace pos4000drv {
namespace {

struct UnderlinedCase {
  const char* name;
  std::string text;
  std::uint32_t flags;
  std::string line;    // the text as printed
  std::string dashes;  // the line under it as printed
};

void PrintTo(const UnderlinedCase& c, std::ostream* os) { *os << c.name; }

class UnderlinedTextTest : public Pos4000Test {
 protected:
  void SetUp() override {
    Pos4000Test::SetUp();
    ASSERT_EQ(abre(), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreCaixa, 0), 0) << errorText();
    ASSERT_EQ(send(DrvFISCAL_AbreNaoFiscal, NAOFISCAL_GERENCIAL), 0) << errorText();
  }
};

class UnderlinedCaseTest : public UnderlinedTextTest,
                           public ::testing::WithParamInterface<UnderlinedCase> {};

const std::string kLong = std::string(150, 'x') + std::string(50, 'y');

TEST_P(UnderlinedCaseTest, TheTextEndsItsLineAndTheDashesFollow) {
  const UnderlinedCase& c = GetParam();
  const std::size_t printedBefore = simulator.printed().size();
  const std::size_t runBefore = simulator.commandsRun().size();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param(c.text.c_str()), c.flags), 0) << errorText();
  // Whatever is still pending is ended by the next line.
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param(""), IMP_FIMLINHA), 0) << errorText();

  const std::vector<std::string> printed(simulator.printed().begin() + printedBefore,
                                         simulator.printed().end());
  ASSERT_GE(printed.size(), 2u);
  EXPECT_EQ(printed[0], c.line);
  EXPECT_EQ(printed[1], c.dashes);

  // The dash line goes as the printer's line command: the 48 columns, CR,
  // LF and the NUL, however long the text was.
  std::vector<kx::testing::pos4000::RunCommand> lines;
  for (auto it = simulator.commandsRun().begin() + runBefore; it != simulator.commandsRun().end();
       ++it) {
    if (it->command == 130) lines.push_back(*it);
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].data.size(), c.dashes.size() + 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnderlinedCaseTest,
    ::testing::Values(UnderlinedCase{"NotEnded", "ABC", IMP_TRACO, "ABC", "---"},
                      UnderlinedCase{"Ended", "ABC", IMP_TRACO | IMP_FIMLINHA, "ABC", "---"},
                      UnderlinedCase{"Centred", "RESUMO", IMP_TRACO | IMP_CENTRALIZA | IMP_FIMLINHA,
                                     std::string(17, ' ') + "RESUMO",
                                     std::string(17, ' ') + "------"},
                      UnderlinedCase{"CentredNotEnded", "RESUMO", IMP_TRACO | IMP_CENTRALIZA,
                                     std::string(17, ' ') + "RESUMO",
                                     std::string(17, ' ') + "------"},
                      // At most 127 dashes, laid into the 48 columns like any line.
                      UnderlinedCase{"Long", kLong, IMP_TRACO | IMP_FIMLINHA, kLong.substr(0, 48),
                                     std::string(48, '-')}),
    [](const auto& info) { return info.param.name; });

// The line after an underlined text starts on a line of its own.
TEST_F(UnderlinedTextTest, TheNextTextIsNotJoinedToTheUnderlinedOne) {
  const std::size_t before = simulator.printed().size();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("ABC"), IMP_TRACO), 0) << errorText();
  ASSERT_EQ(send(DrvFISCAL_ImprimeTexto, param("XYZ"), IMP_FIMLINHA), 0) << errorText();
  const std::vector<std::string> printed(simulator.printed().begin() + before,
                                         simulator.printed().end());
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.front(), "ABC");
}

}  // namespace
}  // namespace pos4000drv
