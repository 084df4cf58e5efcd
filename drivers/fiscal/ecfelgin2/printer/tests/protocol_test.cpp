/*
 * Runs the request and reply exchange against a simulated printer and checks what reaches the
 * wire, what the printer executes and what the caller gets back. A test may first inject a fault
 * into the simulator, then fills the parameter list and calls ExecCommand, whose result is
 * compared with the simulator's request list and journal. Time comes from the fixture's virtual
 * clock, so timeouts and pauses are measured exactly. Retries are judged by two counts: frames
 * sent and commands actually run.
 */
#include "kx/ecfelgin2/protocol.h"

#include "printer_fixture.h"

namespace elgintest {
namespace {

using kx::ecfelgin2::kErrCommunication;

TEST(RequestFrame, CountsEverythingBetweenTheBraceAndTheLength) {
  // The trailing number counts the characters after the brace up to and including the last
  // semicolon: "5;EmiteLeituraX;;" is 2 + 13 + 2 = 17.
  EXPECT_EQ(Protocol::BuildFrame(5, "EmiteLeituraX", ""), "{5;EmiteLeituraX;;17}");
  const std::string f = Protocol::BuildFrame(2, "LeIndicador", "NomeIndicador=\"SensorGaveta\"");
  // The parameter text is 28 characters, so the count is 2 + 11 + 1 + 28 + 1 = 43.
  EXPECT_EQ(f.substr(f.size() - 4), ";43}");
}

using ProtocolTest = PrinterTest;

TEST_F(ProtocolTest, AReadRunsAndItsReplyIsReadable) {
  protocol.params().AddTextParam("NomeTexto", "Modelo");
  ASSERT_TRUE(protocol.ExecCommand("LeTexto", 5000));
  EXPECT_EQ(protocol.reply().GetTextParam("ValorTexto"), "Logger II");
  EXPECT_EQ(protocol.lastError(), 0);
  // A protocol on which no sequence was set numbers its first request 1.
  EXPECT_TRUE(traced(">TX {1;LeTexto;"));
}

TEST_F(ProtocolTest, TheSequenceRunsFrom1To255AndAgainFrom1) {
  // setSequence gives the last number used, not the next one: after 254 the first command carries
  // 255, and the one after it wraps to 1, so 0 is passed over.
  protocol.setSequence(254);
  const std::uint8_t expected[] = {255, 1, 2};
  for (std::uint8_t s : expected) {
    protocol.params().clear();
    ASSERT_TRUE(protocol.ExecCommand("AvancaPapel", 1000));
    EXPECT_EQ(protocol.sequence(), s);
    EXPECT_EQ(simulator.requests().back().sequence, s);
  }
}

TEST_F(ProtocolTest, APrinterErrorIsNotRetriedAndKeepsItsCircumstance) {
  ASSERT_FALSE(protocol.ExecCommand("ComandoQueNaoExiste", 1000));
  EXPECT_EQ(protocol.lastError(), 11006);
  EXPECT_EQ(protocol.lastErrorText(), "Não existe o comando no protocolo.");
  // A single request proves that an error answered by the printer ends the command at once; only a
  // missing or damaged reply is worth another try.
  EXPECT_EQ(simulator.requests().size(), 1u);
}

// Each fault spoils one reply; the try after it gets the reply the printer
// kept (a repeat is not run again), so the command ran exactly once.
TEST_F(ProtocolTest, ABrokenReplyIsTriedAgainWithoutRunningTheCommandTwice) {
  const sim::FaultKind kinds[] = {sim::FaultKind::kReplyLost, sim::FaultKind::kBadLength,
                                  sim::FaultKind::kGap};
  for (sim::FaultKind kind : kinds) {
    simulator.inject({kind, "EmiteLeituraX"});
    protocol.params().clear();
    const std::uint32_t start = clock.now();
    ASSERT_TRUE(protocol.ExecCommand("EmiteLeituraX", 2000)) << static_cast<int>(kind);
    // The pause between tries must have passed on the virtual clock, which shows that the fault
    // really spoiled the first reply.
    EXPECT_GE(clock.now() - start, kx::ecfelgin2::kTryPauseMs);
  }
  std::size_t readings = 0;
  // The comparison adds 1 for each matching journal entry. Three faults with one reading each give
  // 3; a command run again on its retry would push the count higher.
  for (const std::string& e : simulator.journal()) readings += e == "leitura X";
  EXPECT_EQ(readings, 3u);
}

TEST_F(ProtocolTest, JunkAWrongSequenceAndSemicolonsInValuesStillGiveTheReply) {
  const sim::FaultKind kinds[] = {sim::FaultKind::kJunk, sim::FaultKind::kWrongSequence,
                                  sim::FaultKind::kSemicolonValue};
  for (sim::FaultKind kind : kinds) {
    simulator.inject({kind, "LeTexto"});
    protocol.params().clear();
    protocol.params().AddTextParam("NomeTexto", "Modelo");
    ASSERT_TRUE(protocol.ExecCommand("LeTexto", 2000)) << static_cast<int>(kind);
    EXPECT_EQ(protocol.reply().GetTextParam("ValorTexto"), "Logger II");
  }
  EXPECT_EQ(simulator.requests().size(), 3u);  // none needed a second try
}

TEST_F(ProtocolTest, AnOversizedReplyIsNoReply) {
  simulator.inject({sim::FaultKind::kOversize, "AvancaPapel", 1, 3});
  // Both tries must end without an accepted reply, so the caller sees a communication error and
  // not a cut-off answer.
  protocol.setTries(2);
  EXPECT_FALSE(protocol.ExecCommand("AvancaPapel", 1000));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
}

TEST_F(ProtocolTest, ADeadLineFailsAfterEveryTryWithTheDriversText) {
  simulator.inject({sim::FaultKind::kLineDead, "", 1, 1, 0, 60000});
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(protocol.ExecCommand("AvancaPapel", 1000));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_EQ(protocol.lastErrorText(), kx::ecfelgin2::kCommunicationFailure);
  std::size_t frames = 0;
  // Each request opens with one brace, so counting braces on the wire counts the tries, three when
  // setTries was not called.
  for (std::uint8_t b : com.wire()) frames += b == '{';
  EXPECT_EQ(frames, 3u);
  // Three waits of 1000 ms and three pauses of 500 ms, not more.
  EXPECT_LT(clock.now() - start, 3u * 1500u + 500u);
  EXPECT_TRUE(traced("Nao recebeu STX"));
}

TEST_F(ProtocolTest, StaleRepliesDoNotStretchTheWaitBeyondItsBound) {
  // Only replies of other sequence numbers come, one every 100 ms.
  com.sendEndless(kx::testing::bytesOf("{99;0;;5}"));
  // One try isolates a single wait. If every stale reply restarted the 1000 ms timeout, a reply
  // each 100 ms would keep it from ever running out.
  protocol.setTries(1);
  const std::uint32_t start = clock.now();
  EXPECT_FALSE(protocol.ExecCommand("AvancaPapel", 1000));
  EXPECT_LT(clock.now() - start, 2000u);
  com.stopSending();
}

TEST_F(ProtocolTest, AListThatOverflowedIsNeverSent) {
  ASSERT_TRUE(protocol.params().AddTextParam("TextoLivre", std::string(1990, 'a')));
  // The long text still fits but the next parameter does not. That refused add must block the
  // whole command, because sending the list without NumItem would give the printer a different
  // request.
  EXPECT_FALSE(protocol.params().AddIntParam("NumItem", 1));
  EXPECT_FALSE(protocol.ExecCommand("ImprimeTexto", 1000));
  EXPECT_EQ(protocol.lastError(), kErrCommunication);
  EXPECT_TRUE(simulator.requests().empty());
  EXPECT_FALSE(errors.empty());
}

TEST_F(ProtocolTest, ARequestOnlyWhileThePrinterIsDeadIsRunWhenItComesBack) {
  simulator.inject({sim::FaultKind::kPowerLost, "EmiteLeituraX", 1, 1, 0, 800});
  ASSERT_TRUE(protocol.ExecCommand("EmiteLeituraX", 600));
  std::size_t readings = 0;
  for (const std::string& e : simulator.journal()) readings += e == "leitura X";
  // The command succeeds and appears once in the journal: the request lost with the power left no
  // trace, and the repeat was executed, not answered from a kept reply.
  EXPECT_EQ(readings, 1u);
}

}  // namespace
}  // namespace elgintest
