// The link in the MP-20 dialect: the ESC frame, two status bytes, the 2.5 s
// and 30 s acknowledgement windows and the ready wait by count.
#include "printer_fixture.h"

namespace mp2550test {
namespace {

class Mp20LinkTest : public LinkFixture {
 protected:
  kx::ecfmp2550::Link mp20{hooks(), kx::ecfmp2550::Mp20Dialect()};
  void SetUp() override {
    LinkFixture::SetUp();
    mp20.attach(scripted);
  }
  void TearDown() override {
    mp20.detach();
    LinkFixture::TearDown();
  }
};

TEST_F(Mp20LinkTest, CommandWithoutParametersAndTwoStatusBytes) {
  Bytes seen;
  script([&](const Bytes& frame) {
    seen = frame;
    return Bytes{0x06, 0x00, 0x00};
  });
  ASSERT_TRUE(mp20.execute(19, {}, 1000));
  EXPECT_EQ(seen, (Bytes{0x02, 0x04, 0x00, 0x1B, 19, 0x1B + 19, 0x00}));
  EXPECT_EQ(mp20.st1(), 0);
  EXPECT_EQ(mp20.st2(), 0);
  EXPECT_EQ(mp20.errorNumber(), 0);
}

TEST_F(Mp20LinkTest, NotExecutedKeepsTheStatus) {
  script([](const Bytes&) { return Bytes{0x06, 0x40, 0x01}; });
  EXPECT_FALSE(mp20.execute(0, {}, 1000));
  EXPECT_TRUE(mp20.answered());
  EXPECT_EQ(mp20.st1(), 0x40);
}

// A silent printer: three sends, each with its acknowledgement window; the
// long window only around a long command.
TEST_F(Mp20LinkTest, AcknowledgementWindows) {
  struct Case {
    bool longCommand;
    std::uint32_t window;
  } cases[] = {{false, 2500}, {true, 30000}};
  script([](const Bytes&) { return Bytes{}; });
  for (const Case& c : cases) {
    frames = 0;
    mp20.setLongCommand(c.longCommand);
    const std::uint32_t start = clock.now();
    EXPECT_FALSE(mp20.execute(5, {}, 1000));
    const std::uint32_t spent = clock.now() - start;
    EXPECT_EQ(frames, 3) << c.window;
    EXPECT_GE(spent, 3 * c.window);
    EXPECT_LT(spent, 3 * c.window + 1000);
    EXPECT_FALSE(mp20.answered());
  }
  mp20.setLongCommand(false);
}

// The ready wait of 30 s gives up after its 60th unanswered status request;
// any answer ends it, executed or not.
TEST_F(Mp20LinkTest, ReadyWaitByCount) {
  script([](const Bytes&) { return Bytes{}; });
  EXPECT_FALSE(mp20.waitReady(30000));
  EXPECT_EQ(frames, 60 * 3);  // each request sent three times unacknowledged
  frames = 0;
  script([](const Bytes&) { return Bytes{0x06, 0x00, 0x01}; });
  EXPECT_TRUE(mp20.waitReady(30000));
  EXPECT_EQ(frames, 1);
}

// The terminal-ready test comes only after a frame went unacknowledged:
// a printer that answers is taken whatever the lines show; a silent one
// with neither CTS nor DSR ends the send after its first window, one with
// CTS alone gets the three sends.
TEST_F(Mp20LinkTest, TerminalReadyIsAskedAfterAnUnansweredSend) {
  com2.setModemStatus(0);
  script([](const Bytes&) { return Bytes{0x06, 0x00, 0x00}; });
  EXPECT_TRUE(mp20.execute(19, {}, 1000));
  EXPECT_EQ(frames, 1);

  struct Case {
    std::uint32_t modem;
    int sends;
  } cases[] = {{0, 1}, {0x10, 3}};
  script([](const Bytes&) { return Bytes{}; });
  for (const Case& c : cases) {
    frames = 0;
    com2.setModemStatus(c.modem);
    const std::uint32_t start = clock.now();
    EXPECT_FALSE(mp20.execute(19, {}, 1000));
    EXPECT_EQ(frames, c.sends) << c.modem;
    EXPECT_GE(clock.now() - start, static_cast<std::uint32_t>(c.sends) * 2500u);
  }
}

// A variable's data is its answer: the status bytes after it show that it
// came whole, a not-executed bit in them does not fail the read.
TEST_F(Mp20LinkTest, VariableReadIsNotJudgedByItsStatus) {
  Bytes seen;
  script([&](const Bytes& frame) {
    seen = frame;
    return Bytes{0x06, 0x00, 0x01, 0x23, 0x00, 0x01};
  });
  std::uint8_t coo[3] = {};
  ASSERT_TRUE(mp20.readVariable(6, 3, coo));
  EXPECT_EQ(seen, (Bytes{0x02, 0x05, 0x00, 0x1B, 35, 6, 0x1B + 35 + 6, 0x00}));
  EXPECT_EQ(coo[2], 0x23);
}

}  // namespace
}  // namespace mp2550test
