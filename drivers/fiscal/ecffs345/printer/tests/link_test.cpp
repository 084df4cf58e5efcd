// The frame, the answer, the status and the idle wait against the simulator.
#include "printer_fixture.h"

namespace fs345test {
namespace {

using kx::ecffs345::kCmdCoupon;
using kx::ecffs345::kCmdTaxTable;

class LinkTest : public PrinterTest {};

TEST_F(LinkTest, StatusGoesWithGsEveryOtherRequestWithEsc) {
  ASSERT_TRUE(link.status());
  ASSERT_TRUE(link.command(kCmdTaxTable, std::string_view{}, 5000));
  // The first two bytes belong to the lone status call and the next two to the command. The idle
  // polls after it add more, so only a minimum size is required.
  const auto& wire = com.wire();
  ASSERT_GE(wire.size(), 4u);
  EXPECT_EQ(wire[0], 0x1D);
  EXPECT_EQ(wire[1], 255);
  EXPECT_EQ(wire[2], 0x1B);
  EXPECT_EQ(wire[3], kCmdTaxTable);
  EXPECT_EQ(link.errorCode(), 0);
}

TEST_F(LinkTest, PrinterErrorSetsItsNumberPlusOneAndFails) {
  // The last value is the error number the simulator sends; the code below is 13 because receive
  // adds one.
  simulator.inject({sim::FaultKind::kError, kCmdCoupon, 1, 1, 12});
  EXPECT_FALSE(link.command(kCmdCoupon, std::string_view{}, 5000));
  EXPECT_EQ(link.errorCode(), 13);
  EXPECT_TRUE(errorLogged("Erro 12 no Comando 239"));
}

TEST_F(LinkTest, ShortStatusIsLoggedAndTriedAgain) {
  simulator.inject({sim::FaultKind::kShortStatus, 255, 1, 1});
  ASSERT_TRUE(link.status());
  // Eleven digits instead of twelve fail the length check and are logged. The 8 checked below can
  // only come from the second try, since a rejected answer leaves 255.
  EXPECT_TRUE(errorLogged("Tamanho = 11"));
  EXPECT_EQ(link.statusValues()[1], 8);
}

TEST_F(LinkTest, TimeOutZeroFailsAfterTheAnswer) {
  // receive turns the 0 into its default wait, so the answer does arrive; command fails only
  // afterwards, and the data can still be read.
  EXPECT_FALSE(link.command(kCmdTaxTable, std::string_view{}, 0));
  EXPECT_EQ(link.answer()[0], '%');
}

// A printer stuck busy fails the command at its time-out instead of
// holding the host for good.
TEST_F(LinkTest, PrinterBusyForGoodFailsAtTheCommandsTimeOut) {
  simulator.inject({sim::FaultKind::kBusyForever, kCmdCoupon, 1, 1});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.command(kCmdCoupon, std::string_view{}, 5000));
  // The coupon answer itself was good; the code is the unknown error because the idle wait ran
  // out.
  EXPECT_EQ(link.errorCode(), -1);
  EXPECT_GE(clock.now() - start, 5000u);
  // The 5000 ms run from the start of the idle wait, so the exchange before it and the last poll
  // come on top. The bound leaves 3000 ms for them.
  EXPECT_LT(clock.now() - start, 8000u);
}

TEST_F(LinkTest, GapInsideAnAnswerFailsAndDrains) {
  // The pause falls inside the frame, where only the time between two bytes counts, so the 5000 ms
  // of the command do not help.
  simulator.inject({sim::FaultKind::kGap, kCmdCoupon, 1, 1});
  EXPECT_FALSE(link.command(kCmdCoupon, std::string_view{}, 5000));
  EXPECT_EQ(link.errorCode(), -1);
  EXPECT_TRUE(errorLogged("Nao veio ETX no Comando 239"));
  // The next exchange is clean.
  EXPECT_TRUE(link.command(kCmdCoupon, std::string_view{}, 5000));
}

TEST_F(LinkTest, JunkBeforeTheAnswerIsDropped) {
  // The extra bytes come before the start byte and must not appear in the answer, whose first byte
  // is still '%'.
  simulator.inject({sim::FaultKind::kJunk, kCmdTaxTable, 1, 1});
  EXPECT_TRUE(link.command(kCmdTaxTable, std::string_view{}, 5000));
  EXPECT_EQ(link.answer()[0], '%');
}

// A line that never stops talking ends the wait at the time-out, and the
// drain that follows ends at its limit.
TEST_F(LinkTest, BabblingLineEndsWithinBounds) {
  simulator.inject({sim::FaultKind::kBabble, kCmdCoupon, 1, 1, 0, 60000});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(link.command(kCmdCoupon, std::string_view{}, 5000));
  // Leaves room for the 5000 ms wait and the limited drain after it; without that limit the call
  // would last as long as the bytes keep coming.
  EXPECT_LT(clock.now() - start, 15000u);
}

// A device of our own script, to answer what the simulator never would.
class ScriptedLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com.onWire([this](std::uint8_t) {
      // Both a status request and a command without data are two bytes long, so the reply goes out
      // as soon as the second arrives. It is sent once, until answerWith resets the count.
      if (++received == 2) com.send(reply, 2);
    });
    port = KXAUX_OpenComm(-1, "COM2:9600,N,8,1", nullptr, 4096, 2048);
    ASSERT_GE(port, 0);
    link.attach(port);
  }
  void TearDown() override { KXAUX_CloseComm(&port); }
  void answerWith(const std::string& data) {
    received = 0;
    // Wraps the data in the start byte and carriage return that receive looks for.
    reply = kx::testing::bytesOf(":" + data + "\r");
  }

  kx::testing::VirtualClock clock;
  kx::testing::FakeSerialPort com{2};
  kx::testing::Bytes reply;
  int received = 0;
  // With empty hooks the link waits through KXAUX_Yield and drops its error messages.
  kx::ecffs345::Link link{{}};
  // Built on link, so it has to stay declared after it.
  kx::ecffs345::Commands commands{link};
  std::int32_t port = -1;
};

TEST_F(ScriptedLinkTest, StatesFromStatusDigits) {
  // The position in digits is the index of the status value, counted from 0: "000400000000" puts 4
  // into value 3, an open document, and "008000000000" puts 8 into value 2, an intervention. The
  // two error rows set values 8 and 11 and win over the open day flag.
  struct Case {
    const char* digits;
    bool terminalAberto;
    std::int32_t state;
  } cases[] = {
      {"000000000000", false, 3}, {"000000000000", true, 0},  {"000400000000", true, 4},
      {"000800000000", false, 4}, {"008000000000", false, 5}, {"020000000000", false, 0},
      {"000000001000", true, 1},  {"000000000001", true, 1},
  };
  for (const auto& c : cases) {
    answerWith(c.digits);
    EXPECT_EQ(commands.state(c.terminalAberto), c.state) << c.digits;
  }
}

TEST_F(ScriptedLinkTest, FullAnswerIsKeptToTheBufferAndEnded) {
  // More than the buffer holds but within the limit of maxLength plus kAnswerSize, so receive
  // reads on to the carriage return and succeeds with the data cut to the buffer.
  answerWith(std::string(3000, 'A'));
  ASSERT_TRUE(link.send(195, {}));
  ASSERT_TRUE(link.receive(5000));
  EXPECT_EQ(link.answer().size(), kx::ecffs345::kAnswerSize);
}

}  // namespace
}  // namespace fs345test
