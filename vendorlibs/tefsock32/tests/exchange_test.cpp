// A transaction, its end and its undo exchanged with the SiTef server
// stand-in, and what every frame carries on the wire.
#include <gtest/gtest.h>

#include "client_fixture.h"

namespace kx::tefsock32::test {
namespace {

TEST_F(TefSockTest, TransactionEndAndUndoGoBackAndForth) {
  ASSERT_EQ(connect(), 0);
  EXPECT_EQ(connect(), 0) << "a second connect changes nothing";
  // Queued before the send so that it is ready when the request comes in: code 0, value 55, then
  // the payload.
  server().addReply(SiTefReply{0, 55, "APROVADA"});

  ASSERT_EQ(sendTransaction("VALOR=10"), 0);
  const SiTefRequest trn = request(1);
  EXPECT_EQ(trn.terminal, 7);
  EXPECT_EQ(trn.type, 1);
  EXPECT_EQ(trn.function, 3);
  EXPECT_EQ(trn.establishment, "00000123");
  // The last three characters of the establishment code travel a second time in their own field.
  EXPECT_EQ(trn.tail, "123");
  EXPECT_EQ(trn.valueA, 100);
  EXPECT_EQ(trn.valueB, 7);
  EXPECT_EQ(trn.field8, "CAMPO008");
  EXPECT_EQ(trn.payload, "VALOR=10");
  EXPECT_EQ(storedNumber(), le32(trn.sequence)) << "the number is stored as 4 bytes";

  std::string payload;
  std::int16_t code = -1, value = -1;
  // The result is the payload's length, 8 for "APROVADA"; code and value come back through the
  // pointers.
  EXPECT_EQ(receiveTransaction(&payload, &code, &value), 8);
  EXPECT_EQ(payload, "APROVADA");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(value, 55);

  ASSERT_EQ(lib().enviaFim(5, 100, "CAMPO008", "1234", "AB", "567890"), 0);
  const SiTefRequest end = request(2);
  EXPECT_EQ(end.type, 5);
  EXPECT_EQ(end.function, 0);
  EXPECT_EQ(end.valueB, 0);
  // A 32-byte header and the fixed 12-byte payload.
  EXPECT_EQ(end.wire.size(), 44u);
  EXPECT_EQ(end.payload, "1234567890AB");
  // The end takes a number of its own, wrapping from 255 to 0, and stores it as a transaction
  // does.
  EXPECT_EQ(end.sequence, static_cast<std::uint8_t>(trn.sequence + 1));
  EXPECT_EQ(pollUntilAnswer(lib().recebeFim), 1);

  ASSERT_EQ(lib().enviaDesfaz(3, 100, 7, nullptr, 0, "CAMPO008"), 0);
  const SiTefRequest undo = request(3);
  EXPECT_EQ(undo.type, 2);
  EXPECT_EQ(undo.sequence, static_cast<std::uint8_t>(end.sequence + 1));
  // The undo goes out under the following number, but the file keeps the end's, so the stored
  // count does not move on.
  EXPECT_EQ(storedNumber(), le32(end.sequence)) << "the undo's number is not stored";
  EXPECT_EQ(pollUntilAnswer(lib().recebeDesfaz), 1);

  EXPECT_EQ(lib().desconecta(), 0);
  EXPECT_EQ(sendTransaction(), -1);
  EXPECT_TRUE(server().problems().empty()) << server().problems().front();
}

TEST_F(TefSockTest, EndOfTransactionZCarriesTheCallersTypeFunctionAndBytes) {
  ASSERT_EQ(connect(), 0);
  const char bytes[] = "x|y";
  // Unlike enviaTrn, this call sends the caller's bytes as they are, so the bar must arrive
  // unchanged.
  ASSERT_EQ(lib().enviaFimZ(9, 4, 12, bytes, 3, "CAMPO008"), 0);
  const SiTefRequest z = request(1);
  EXPECT_EQ(z.type, 9);
  EXPECT_EQ(z.function, 4);
  EXPECT_EQ(z.valueA, 12);
  EXPECT_EQ(z.valueB, 0);
  EXPECT_EQ(z.payload, "x|y") << "no bar replaced";
  EXPECT_EQ(pollUntilAnswer(lib().recebeFim), 1);
}

TEST_F(TefSockTest, FunctionFifteenReachesTheCallerAsCode10000) {
  ASSERT_EQ(connect(), 0);
  server().addFault({SiTefFault::kFunction15});
  // Code 33 is there to be overridden: the caller must see 10000 instead, while the one-byte
  // payload still comes through.
  server().addReply(SiTefReply{33, 1, "X"});
  ASSERT_EQ(sendTransaction(), 0);
  std::int16_t code = 0;
  EXPECT_EQ(receiveTransaction(nullptr, &code), 1);
  EXPECT_EQ(code, 10000);
}

TEST_F(TefSockTest, ScrambledFramesMatchTheServersScramble) {
  ASSERT_EQ(connect(1), 0);
  // Both sides must agree on scrambling, and this covers the reply too, which the client has to
  // unscramble below.
  server().setScrambled(true);
  server().addReply(SiTefReply{2, 9, "OK"});
  ASSERT_EQ(sendTransaction("AB"), 0);
  const SiTefRequest trn = request(1);
  EXPECT_EQ(trn.payload, "AB") << "the stand-in unscrambles what the client scrambled";
  // The first scrambled bytes of this frame, worked out by hand: terminal 7
  // from the start 0x5C: (0x07 ^ 0x5C ^ 0xA7) + 0x31 = 0x2D (mod 256), then
  // (0x00 ^ 0x2D ^ 0xA7) + 0x31 = 0xBB.
  ASSERT_GE(trn.wire.size(), 4u);
  EXPECT_EQ(trn.wire[2], 0x2D);
  EXPECT_EQ(trn.wire[3], 0xBB);
  std::string payload;
  std::int16_t code = 0, value = 0;
  EXPECT_EQ(receiveTransaction(&payload, &code, &value), 2);
  EXPECT_EQ(payload, "OK");
  EXPECT_EQ(code, 2);
  EXPECT_EQ(value, 9);
}

TEST_F(TefSockTest, HostNamesAreLookedUp) {
  // The other tests connect by numeric address; this one needs the name resolved first.
  EXPECT_EQ(lib().conecta("localhost", kEstablishment, 7, 0), 0);
  EXPECT_EQ(sendTransaction(), 0);
  EXPECT_EQ(receiveTransaction(), 6);
}

TEST_F(TefSockTest, AReplyLongerThanTheBufferIsDropped) {
  ASSERT_EQ(connect(), 0);
  server().addReply(SiTefReply{0, 0, std::string(40, 'r')});
  ASSERT_EQ(sendTransaction(), 0);
  // Forty bytes do not fit in 39. The dropped reply answers 0, the same as no reply yet, so
  // polling would go on to its bound; the short bound keeps the test quick.
  EXPECT_EQ(receiveTransaction(nullptr, nullptr, nullptr, 39, kDropPollMs), 0);
  ASSERT_EQ(sendTransaction(), 0);
  // A buffer of exactly the reply's size is enough. Reading it correctly also shows that the long
  // reply was taken off the socket in full, leaving no stray bytes ahead of this one.
  EXPECT_EQ(receiveTransaction(nullptr, nullptr, nullptr, 6), 6) << "the next reply is read whole";
}

TEST_F(TefSockTest, CallsWithoutAConnectionAnswerMinusOne) {
  char buffer[8];
  EXPECT_EQ(sendTransaction(), -1);
  // Null code and value pointers do not change the answer when there is no connection.
  EXPECT_EQ(lib().recebeTrn(buffer, 8, nullptr, nullptr), -1);
  EXPECT_EQ(lib().enviaFim(5, 1, "", "", "", ""), -1);
  EXPECT_EQ(lib().enviaFimZ(5, 1, 1, nullptr, 0, ""), -1);
  EXPECT_EQ(lib().recebeFim(), -1);
  EXPECT_EQ(lib().enviaDesfaz(3, 1, 1, nullptr, 0, ""), -1);
  EXPECT_EQ(lib().recebeDesfaz(), -1);
  // Disconnecting is the exception: with nothing connected it still answers 0.
  EXPECT_EQ(lib().desconecta(), 0);
  EXPECT_EQ(server().requests(), 0);
}

}  // namespace
}  // namespace kx::tefsock32::test
