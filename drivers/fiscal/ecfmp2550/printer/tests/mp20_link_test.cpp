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

// Without CTS and DSR the terminal is not ready: the send fails at once.
TEST_F(Mp20LinkTest, TerminalNotReadyFails) {
  com2.setModemStatus(0);
  script([](const Bytes&) { return Bytes{0x06, 0x00, 0x00}; });
  EXPECT_FALSE(mp20.execute(19, {}, 1000));
  EXPECT_EQ(frames, 0);
  com2.setModemStatus(0x10);  // CTS alone is enough
  EXPECT_TRUE(mp20.execute(19, {}, 1000));
}

}  // namespace
}  // namespace mp2550test
