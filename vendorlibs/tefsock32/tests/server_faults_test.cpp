// Every fault the SiTef server stand-in injects ends in the client's answer
// for it, and the client works again afterwards (on the same connection or,
// where the fault ended it, after a new connect).
#include <gtest/gtest.h>

#include <vector>

#include "client_fixture.h"

namespace kx::tefsock32::test {
namespace {

struct FaultCase {
  const char* name;
  SiTefFaultRule rule;
  std::int32_t answer;  // what polling RecebeTrnSiTef ends with
  bool connectionKept;
};

// The reply to "CARTAO" echoes its 6 bytes.
const FaultCase kFaultCases[] = {
    {"ByteByByte", {SiTefFault::kByteByByte}, 6, true},
    {"WrongSequenceIsDropped", {SiTefFault::kWrongSequence}, 0, true},
    {"FunctionFifteen", {SiTefFault::kFunction15}, 6, true},
    {"LengthUnderThirtyIsDropped", {SiTefFault::kShortLength, 0, 1, 20}, 0, true},
    {"LengthOfTwoIsDropped", {SiTefFault::kShortLength, 0, 1, 0}, 0, true},
    {"PayloadBeyondWhatCameIsDropped", {SiTefFault::kPayloadBeyond, 0, 1, 100}, 0, true},
    {"PayloadOneBeyondIsDropped", {SiTefFault::kPayloadBeyond, 0, 1, 1}, 0, true},
    {"ClosedMidReply", {SiTefFault::kCloseMidReply, 0, 1, 10}, -1, false},
    {"ClosedMidLengthWord", {SiTefFault::kCloseMidReply, 0, 1, 1}, -1, false},
    {"ClosedAtOnce", {SiTefFault::kCloseAtOnce}, -1, false},
    {"NeverAnswers", {SiTefFault::kSilence}, 0, true},
};

class ServerFault : public TefSockTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ServerFault, EndsInItsAnswerAndAWorkingExchange) {
  const FaultCase& c = GetParam();
  ASSERT_EQ(connect(), 0);
  server().addFault(c.rule);
  ASSERT_EQ(sendTransaction(), 0);
  const int bound = c.answer == 0 ? kDropPollMs : 3000;
  EXPECT_EQ(receiveTransaction(nullptr, nullptr, nullptr, 512, bound), c.answer);
  if (c.connectionKept) {
    if (c.rule.fault == SiTefFault::kSilence) {
      // The caller gives up on a server that never answers.
      EXPECT_EQ(lib().desconecta(), 0);
      ASSERT_EQ(connect(), 0);
    }
  } else {
    EXPECT_EQ(sendTransaction(), -1) << "the fault ended the connection";
    ASSERT_EQ(connect(), 0);
  }
  ASSERT_EQ(sendTransaction(), 0);
  std::string payload;
  EXPECT_EQ(receiveTransaction(&payload), 6);
  EXPECT_EQ(payload, "CARTAO");
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TefSockTest, AReplyInThreePiecesIsAnsweredZeroZeroThenItsLength) {
  ASSERT_EQ(connect(), 0);
  server().addFault({SiTefFault::kPieces, 0, 1, 3});
  ASSERT_EQ(sendTransaction(), 0);
  std::vector<std::int32_t> answers;
  char buffer[64];
  answers.push_back(
      pollUntilAnswer([&] { return lib().recebeTrn(buffer, 64, nullptr, nullptr); }, kDropPollMs));
  ASSERT_TRUE(server().releasePiece());
  answers.push_back(
      pollUntilAnswer([&] { return lib().recebeTrn(buffer, 64, nullptr, nullptr); }, kDropPollMs));
  ASSERT_TRUE(server().releasePiece());
  answers.push_back(pollUntilAnswer([&] { return lib().recebeTrn(buffer, 64, nullptr, nullptr); }));
  EXPECT_EQ(answers, (std::vector<std::int32_t>{0, 0, 6}));
  EXPECT_EQ(std::string(buffer, 6), "CARTAO");
}

TEST_F(TefSockTest, PartOfAReplyDoesNotOutliveItsConnection) {
  ASSERT_EQ(connect(), 0);
  server().addFault({SiTefFault::kPieces, 0, 1, 2});
  ASSERT_EQ(sendTransaction(), 0);
  char buffer[64];
  EXPECT_EQ(
      pollUntilAnswer([&] { return lib().recebeTrn(buffer, 64, nullptr, nullptr); }, kDropPollMs),
      0);
  // Half a reply is held when the caller hangs up.
  EXPECT_EQ(lib().desconecta(), 0);
  ASSERT_EQ(connect(), 0);
  server().addReply(SiTefReply{0, 1, "NOVA"});
  ASSERT_EQ(sendTransaction(), 0);
  std::string payload;
  EXPECT_EQ(receiveTransaction(&payload), 4);
  EXPECT_EQ(payload, "NOVA");
}

TEST_F(TefSockTest, APortWhereNothingListensFailsTheConnectUntilItListens) {
  server().refuseConnections(true);
  EXPECT_EQ(connect(), -3);
  EXPECT_EQ(sendTransaction(), -1);
  server().refuseConnections(false);
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(sendTransaction(), 0);
  EXPECT_EQ(receiveTransaction(), 6);
}

TEST_F(TefSockTest, AHostThatCannotBeResolvedFailsTheConnect) {
  EXPECT_EQ(lib().conecta("nosuchhost.invalid", kEstablishment, 7, 0), -3);
  EXPECT_EQ(lib().conecta("", kEstablishment, 7, 0), -3);
  EXPECT_EQ(lib().conecta(nullptr, kEstablishment, 7, 0), -3);
  EXPECT_EQ(connect(), 0);
}

// Frames of the largest payload while the server reads nothing for a while:
// each frame still leaves whole, however short the sends come up.
TEST_F(TefSockTest, ASlowServerStillGetsWholeFrames) {
  ASSERT_EQ(connect(), 0);
  server().addFault({SiTefFault::kStallReading, 1, 1, 1500});
  const int frames = 200;
  // Short replies: the client does not read them here.
  for (int i = 0; i < frames; ++i) server().addReply(SiTefReply{});
  for (int i = 0; i < frames; ++i) {
    std::string payload(65505, static_cast<char>('a' + i % 26));
    ASSERT_EQ(sendTransaction(payload), 0) << "frame " << i;
  }
  ASSERT_TRUE(server().waitRequests(frames, 10000));
  for (const SiTefRequest& r : server().requestLog()) EXPECT_EQ(r.payload.size(), 65505u);
  EXPECT_TRUE(server().problems().empty()) << server().problems().front();
}

TEST_F(TefSockTest, ASendThatCannotFinishInTimeDisconnects) {
  ASSERT_EQ(connect(), 0);
  server().addFault({SiTefFault::kStallReading, 1, 1, 60000});
  std::int32_t r = 0;
  int sent = 0;
  while (r == 0 && sent < 2000) {
    r = sendTransaction(std::string(65505, 's'));
    ++sent;
  }
  EXPECT_EQ(r, -3) << sent;
  EXPECT_EQ(sendTransaction(), -1);
}

}  // namespace
}  // namespace kx::tefsock32::test
