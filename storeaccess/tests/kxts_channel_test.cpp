#include "kx/storeaccess/kxts_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kx/storeaccess/trace.h"
#include "kx/testing/virtual_clock.h"

namespace {

// A socket that records what is sent and plays back scripted answer bytes.
class ScriptSocket : public CSOCKET_BASE {
 public:
  std::vector<std::uint8_t> sent;
  std::vector<std::uint8_t> incoming;
  std::size_t readPos = 0;
  bool connected = true;
  int failingSend = 0;  // the nth send that moves bytes fails (0: none)
  int sends = 0;

  int Connect(const char*, int, const char*) override { return connected = true; }
  void Close() override { connected = false; }
  int IsConnected() override { return connected; }
  std::int32_t Recv(void* buffer, std::int32_t n) override {
    if (!connected) return -1;
    const std::size_t left = incoming.size() - readPos;
    if (left == 0) return 0;
    const std::size_t take = std::min<std::size_t>(left, static_cast<std::size_t>(n));
    std::memcpy(buffer, incoming.data() + readPos, take);
    readPos += take;
    return static_cast<std::int32_t>(take);
  }
  std::int32_t RecvWait(void* buffer, std::int32_t n, std::uint32_t) override {
    return Recv(buffer, n);
  }
  int Send(const void* data, std::int32_t length) override {
    if (!connected) return 0;
    if (length > 0 && ++sends == failingSend) {
      SetLastError(10054);
      return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    sent.insert(sent.end(), p, p + length);
    return 1;
  }
  std::int32_t Peek(void*, std::int32_t) override { return 0; }
  std::uint32_t BytesAvailable() override {
    return static_cast<std::uint32_t>(incoming.size() - readPos);
  }
};

std::vector<std::uint8_t> Answer(std::uint16_t nid, std::uint16_t status,
                                 const std::vector<std::uint8_t>& data, std::int32_t dataLen = -1) {
  TSCAB h;
  h.CabLen = 16;
  h.DataLen = dataLen >= 0 ? dataLen : static_cast<std::int32_t>(data.size());
  h.NID = nid;
  h.Command = 0x8003;
  h.Status = status;
  std::vector<std::uint8_t> out(16);
  TscabEncode(h, out.data());
  out[2] = FrameCheckByte(out.data());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

class Channel : public ::testing::Test {
 protected:
  ScriptSocket socket_;
  CKXTS_IOCALLSERV channel_{&socket_};
};

TEST_F(Channel, FirstRequestCarriesNid2WithTheClearGoldenHeader) {
  socket_.incoming = Answer(2, 0, {});
  const std::uint8_t data[] = {0x02, 0, 0, 0, 0};
  std::int32_t room = 0;
  ASSERT_EQ(channel_.ExecutaComando(RFCMD_OPEN, data, 5, nullptr, &room, 0), 1);
  const std::vector<std::uint8_t> golden = {0x00, 0x00, 0x4E, 0x00, 0x00, 0x10, 0x05,
                                            0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00,
                                            0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(socket_.sent, golden);
}

TEST_F(Channel, SeededRequestMatchesTheScrambledGolden) {
  kx::testing::VirtualClock clock(0x1237);
  clock.setStepPerRead(0);
  channel_.SetScramble(true);
  std::uint8_t data[] = {0x02, 0, 0, 0, 0};
  ASSERT_EQ(channel_.EnviaComando(RFCMD_OPEN, data, 5), 1);
  const std::vector<std::uint8_t> golden = {0x37, 0x00, 0xFA, 0x77, 0xEC, 0x75, 0xF1,
                                            0x72, 0xEF, 0x64, 0xDB, 0x58, 0xD8, 0x59,
                                            0xDA, 0x57, 0xCE, 0x43, 0xC0, 0x41, 0xC2};
  EXPECT_EQ(socket_.sent, golden);
  EXPECT_EQ(data[0], 0x02) << "the caller's data is given back unscrambled";
}

TEST_F(Channel, SeededAnswerIsUnscrambled) {
  // The scrambled golden frame, read as an answer to request 2.
  socket_.incoming = {0x37, 0x00, 0xFA, 0x77, 0xEC, 0x75, 0xF1, 0x72, 0xEF, 0x64, 0xDB,
                      0x58, 0xD8, 0x59, 0xDA, 0x57, 0xCE, 0x43, 0xC0, 0x41, 0xC2};
  std::uint8_t answer[8] = {};
  std::int32_t room = 8;
  ASSERT_EQ(channel_.ExecutaComando(RFCMD_EXISTS, nullptr, 0, answer, &room, 0), 1);
  EXPECT_EQ(room, 5);
  const std::uint8_t expected[5] = {0x02, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(answer, expected, 5), 0);
}

TEST_F(Channel, RequestWithoutDataSendsOnlyTheHeader) {
  socket_.incoming = Answer(2, 0, {});
  std::int32_t room = 0;
  ASSERT_EQ(channel_.ExecutaComando(RFCMD_FLUSH, nullptr, 0, nullptr, &room, 0), 1);
  EXPECT_EQ(socket_.sent.size(), 16u);
  EXPECT_EQ(socket_.sent[0], 0);
  EXPECT_EQ(socket_.sent[1], 0);
  EXPECT_EQ(socket_.sent[2], FrameCheckByte(socket_.sent.data()));
}

TEST_F(Channel, NidWrapsFrom65535To1) {
  for (int i = 0; i < 65534; ++i) channel_.PrepareCab(RFCMD_EXISTS);
  EXPECT_EQ(channel_.Nid(), 65535);
  channel_.PrepareCab(RFCMD_EXISTS);
  EXPECT_EQ(channel_.Nid(), 1);
}

TEST_F(Channel, EmptyAnswerWithRoomGivesLengthZero) {
  socket_.incoming = Answer(2, 0, {});
  std::uint8_t answer[8];
  std::int32_t room = 8;
  ASSERT_EQ(channel_.ExecutaComando(RFCMD_SIZE, nullptr, 0, answer, &room, 0), 1);
  EXPECT_EQ(room, 0);
}

TEST_F(Channel, StatusIsAProtocolErrorThatKeepsTheConnection) {
  socket_.incoming = Answer(2, 3, {});
  std::int32_t room = 0;
  EXPECT_EQ(channel_.ExecutaComando(RFCMD_FLUSH, nullptr, 0, nullptr, &room, 0), 0);
  EXPECT_STREQ(channel_.ErrorText(), "Erro no protocolo 3");
  EXPECT_EQ(channel_.GetStatus(), 3);
  EXPECT_TRUE(socket_.connected);
}

struct BadAnswer {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* error;
};

class ChannelBadAnswer : public Channel, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(ChannelBadAnswer, FailsAndClosesTheConnection) {
  socket_.incoming = GetParam().bytes;
  std::uint8_t answer[4];
  std::int32_t room = 4;
  EXPECT_EQ(channel_.ExecutaComando(RFCMD_SIZE, nullptr, 0, answer, &room, 0), 0);
  EXPECT_STREQ(channel_.ErrorText(), GetParam().error);
  EXPECT_FALSE(socket_.connected) << "leftover bytes must never start the next exchange";
  EXPECT_EQ(room, 0);
}

std::vector<std::uint8_t> WithCheck(std::vector<std::uint8_t> a, int delta) {
  a[2] = static_cast<std::uint8_t>(a[2] + delta);
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ChannelBadAnswer,
    ::testing::Values(
        BadAnswer{"WrongNid", Answer(3, 0, {1, 2, 3, 4}), "Timeout na recepcao do Cab"},
        BadAnswer{"WrongCheck", WithCheck(Answer(2, 0, {1, 2, 3, 4}), 1),
                  "Timeout na recepcao do Cab"},
        BadAnswer{"ShortHeader", {0, 0, 1, 2}, "Timeout na recepcao do Cab"},
        BadAnswer{"LongerThanRoom", Answer(2, 0, {1, 2, 3, 4, 5}), "Falha no read (5-4)"},
        BadAnswer{"OversizedLength", Answer(2, 0, {}, 0x7FFFFFFF), "Falha no read (2147483647-4)"},
        BadAnswer{"DataMissing", Answer(2, 0, {1, 2}, 4), "Falha no read (2-4)"},
        BadAnswer{"StatusWithData", Answer(2, 7, {1, 2, 3, 4}), "Erro no protocolo 7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Channel, NegativeDataLengthFails) {
  socket_.incoming = Answer(2, 0, {}, 0);
  // DataLen -1, check byte recomputed.
  socket_.incoming[6] = socket_.incoming[7] = socket_.incoming[8] = socket_.incoming[9] = 0xFF;
  socket_.incoming[2] = FrameCheckByte(socket_.incoming.data());
  std::uint8_t answer[4];
  std::int32_t room = 4;
  EXPECT_EQ(channel_.ExecutaComando(RFCMD_SIZE, nullptr, 0, answer, &room, 0), 0);
  EXPECT_FALSE(socket_.connected);
}

// The error text says which part of the request did not leave.
TEST_F(Channel, AFailedSendNamesTheHeaderOrTheData) {
  const struct {
    int failingSend;
    const char* error;
  } cases[] = {{1, "Erro socket 10054 no envio do cab"},
               {2, "Erro socket 10054 no envio de dados"}};
  for (const auto& c : cases) {
    ScriptSocket socket;
    socket.failingSend = c.failingSend;
    CKXTS_IOCALLSERV channel(&socket);
    std::uint8_t data[5] = {1, 2, 3, 4, 5};
    std::int32_t room = 0;
    EXPECT_EQ(channel.ExecutaComando(RFCMD_OPEN, data, 5, nullptr, &room, 0), 0);
    EXPECT_STREQ(channel.ErrorText(), c.error);
    EXPECT_FALSE(socket.connected) << c.error;
    EXPECT_EQ(socket.sent.size(), c.failingSend == 1 ? 0u : 16u) << c.error;
  }
}

TEST_F(Channel, NothingIsSentWithoutAConnection) {
  socket_.connected = false;
  std::int32_t room = 0;
  EXPECT_EQ(channel_.ExecutaComando(RFCMD_FLUSH, nullptr, 0, nullptr, &room, 0), 0);
  EXPECT_STREQ(channel_.ErrorText(), "Ponto remoto desconectado");
  EXPECT_TRUE(socket_.sent.empty());
}

std::vector<std::string> traced;

TEST_F(Channel, EveryStepIsTracedNestedWithItsTime) {
  kx::testing::VirtualClock clock;
  clock.setStepPerRead(0);
  traced.clear();
  StoreSetTrace("OLSD", [](const char* tag, const char* text) {
    traced.push_back(std::string(tag) + "|" + text);
  });
  socket_.incoming = Answer(2, 0, {});
  std::int32_t room = 0;
  EXPECT_EQ(channel_.ExecutaComando(RFCMD_FLUSH, nullptr, 0, nullptr, &room, 0), 1);
  StoreSetTrace("", nullptr);
  const std::vector<std::string> expected = {
      "OLSD|Start ExecutaComando 11",
      "OLSD|   Start EnviaComando tam=0",
      "OLSD|      Start SendCab 2 tam=16",
      "OLSD|      Stop  0",
      "OLSD|      Start SendDados tam=0",
      "OLSD|      Stop  0",
      "OLSD|   Stop  0",
      "OLSD|   Start AguardaResposta tam=0",
      "OLSD|      Start WaitCab tam=16",
      "OLSD|      Stop  0",
      "OLSD|   Stop  0",
      "OLSD|   Start LeResposta tam=0",
      "OLSD|   Stop  0",
      "OLSD|Stop  0",
  };
  EXPECT_EQ(traced, expected);
  EXPECT_EQ(StoreTraceDepth(), 0);
}

}  // namespace
