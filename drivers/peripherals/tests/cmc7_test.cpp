// cmc7.d32 through DriverProc against the simulated CMC-7 reader.
#include "kx/testing/reader_devices.h"
#include "reader_fixture.h"

namespace peripherals_test {
namespace {

using kx::testing::Cmc7Reader;

constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
// 34 characters, about 35 ms on the line at 9600 baud with 10 bits each, so a clock step of 100 ms
// covers a whole document.
const std::string kLine = "<00100123<0180000015>812345678901:";

class Cmc7Test : public ReaderTest {
 protected:
  // The protocol number goes to the simulator and into the ini, so both ends agree. The driver is
  // open and enabled when this returns.
  void startReader(Cmc7Reader::Protocol protocol) {
    reader = std::make_unique<Cmc7Reader>(com2, protocol);
    start("cmc7",
          "[CMC7]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\nProtocolo=" +
              std::to_string(static_cast<int>(protocol)) + "\r\n",
          "CMC7");
    ASSERT_EQ(send(DrvLEITORA_Abre), 0);
    send(DrvLEITORA_Habilita, 1);
  }

  kx::testing::FakeSerialPort com2{2};
  std::unique_ptr<Cmc7Reader> reader;
};

// Peeking reports the length and leaves the read queued: the take after it returns the same 34
// characters, and only the second take finds nothing. The ACK is already sent while peeking,
// before anything is taken.
TEST_F(Cmc7Test, BlockIsAcknowledgedQueuedPeekedAndTaken) {
  startReader(Cmc7Reader::Protocol::kBlock);
  EXPECT_EQ(peek(), LEITORA_SEMDADOS);
  reader->read(kLine);
  clock.advance(100);
  EXPECT_EQ(peek(), static_cast<std::int32_t>(kLine.size()));
  EXPECT_EQ(reader->answers(), kx::testing::Bytes{kAck});
  const Code c = take();
  EXPECT_EQ(c.result, static_cast<std::int32_t>(kLine.size()));
  EXPECT_EQ(c.text, kLine);
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);
  send(DrvLEITORA_Habilita, 0);
  EXPECT_EQ(send(DrvLEITORA_Fecha), 0);
  EXPECT_FALSE(com2.isOpen());
}

// The check covers all 200 characters although 128 are kept. Computed over the kept part alone it
// would not match, and a NAK would come before or instead of the single ACK.
TEST_F(Cmc7Test, LongBlockKeeps128CharactersWithTheCheckOverAll) {
  startReader(Cmc7Reader::Protocol::kBlock);
  std::string text;
  for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>('0' + i % 10));
  reader->read(text);
  const Code c = take(200, 300);
  EXPECT_EQ(c.result, 128);
  EXPECT_EQ(c.text, text.substr(0, 128));
  EXPECT_EQ(reader->answers(), kx::testing::Bytes{kAck});
}

// The first two bad blocks are answered with NAK. The third gets an ACK although its check is bad
// too, which ends the resending, and nothing is queued.
TEST_F(Cmc7Test, BadCheckIsRefusedTwiceThenAcknowledgedAndDropped) {
  startReader(Cmc7Reader::Protocol::kBlock);
  reader->badChecks(3);
  reader->read(kLine);
  EXPECT_EQ(take(200, 100).result, LEITORA_SEMDADOS);
  EXPECT_EQ(reader->answers(), (kx::testing::Bytes{kNak, kNak, kAck}));
}

// A reader may resend after NAK with or without the block's STX: both are
// taken on the retry.
TEST_F(Cmc7Test, BlockResentAfterNakIsTakenWithOrWithoutItsStx) {
  for (const bool withStx : {true, false}) {
    SCOPED_TRACE(withStx ? "with STX" : "without STX");
    if (!host) startReader(Cmc7Reader::Protocol::kBlock);
    reader->resendWithStx(withStx);
    reader->badChecks(1);
    // The simulator's answers pile up over both rounds, so each round compares just those added
    // from here on: the second starts at offset 2.
    const std::size_t before = reader->answers().size();
    reader->read(kLine);
    const Code c = take(200, 100);
    EXPECT_EQ(c.text, kLine);
    EXPECT_EQ(kx::testing::Bytes(reader->answers().begin() + static_cast<std::ptrdiff_t>(before),
                                 reader->answers().end()),
              (kx::testing::Bytes{kNak, kAck}));
  }
}

TEST_F(Cmc7Test, LinesAreCleanedOrDropped) {
  struct Case {
    std::string sent;
    std::string queued;  // empty: nothing queued
  };
  // Control characters are left out of a line, while a '?' drops the whole line. The literals are
  // split because a hex escape would swallow a following 'a' or 'c' as another digit, and the NUL
  // case gives its length because the string would otherwise end at the NUL.
  const Case cases[] = {
      {kLine, kLine},
      {kLine + "\r", kLine},
      {"<001?0123<", ""},
      {"\x01"
       "ab\tc",
       "abc"},
      {"ab\xC7"
       "cd",
       "ab\xC7"
       "cd"},  // the reader's bytes, as sent
      {std::string("ab\0cd", 5), "abcd"},
      {"\r", ""},
  };
  startReader(Cmc7Reader::Protocol::kLine);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    reader->read(c.sent);
    const Code got = take(200, 100);
    if (c.queued.empty()) {
      EXPECT_EQ(got.result, LEITORA_SEMDADOS);
    } else {
      EXPECT_EQ(got.text, c.queued);
    }
  }
}

TEST_F(Cmc7Test, StalledFramesAreDroppedWithinABoundedTime) {
  for (const auto protocol : {Cmc7Reader::Protocol::kLine, Cmc7Reader::Protocol::kBlock}) {
    SCOPED_TRACE(static_cast<int>(protocol));
    // The old driver must let go of COM2 before the reader is replaced and a new driver opens the
    // port.
    if (host) {
      host->finish();
      host.reset();
      reader.reset();
    }
    startReader(protocol);
    reader->readAndStall(kLine);
    clock.advance(20);
    const std::uint32_t before = clock.now();
    EXPECT_EQ(take().result, LEITORA_SEMDADOS);
    EXPECT_LT(clock.now() - before, 300u);
    // The unfinished block is dropped in silence, without a NAK.
    EXPECT_TRUE(reader->answers().empty());
  }
}

TEST_F(Cmc7Test, EndlessStreamEndsThePollWithinABoundedTime) {
  startReader(Cmc7Reader::Protocol::kBlock);
  // STX opens a block, and the digits that follow never close it.
  com2.send({0x02});
  com2.sendEndless(kx::testing::bytesOf("0123456789"));
  clock.advance(10);
  const std::uint32_t before = clock.now();
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);
  // 512 bytes at 9600 baud at most, a little over half a second.
  EXPECT_LT(clock.now() - before, 700u);
  com2.stopSending();
  // The reader recovers: the next document is read.
  clock.advance(200);
  send(DrvLEITORA_Limpa);
  reader->read(kLine);
  EXPECT_EQ(take(200, 100).text, kLine);
}

TEST_F(Cmc7Test, EnableAndLimpaWhileClosedKeepTheValueAndTouchNothing) {
  reader = std::make_unique<Cmc7Reader>(com2, Cmc7Reader::Protocol::kBlock);
  start("cmc7", "[CMC7]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\n", "CMC7");
  EXPECT_EQ(send(DrvLEITORA_Habilita, 5), 0);
  EXPECT_EQ(send(DrvLEITORA_Limpa), 0);
  // Habilita answers the value it replaces: 0 at first, then 5, which Limpa has not reset.
  EXPECT_EQ(send(DrvLEITORA_Habilita, 6), 5);
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);  // no queue
  // The enable value survives the opening.
  ASSERT_EQ(send(DrvLEITORA_Abre), 0);
  reader->read(kLine);
  EXPECT_EQ(take(200, 100).text, kLine);
}

TEST_F(Cmc7Test, SizeOfZeroOrLessCopiesNothingAndKeepsTheRead) {
  startReader(Cmc7Reader::Protocol::kBlock);
  reader->read(kLine);
  clock.advance(100);
  // The full length is answered each time, and the read has to survive all three rounds for the
  // take below.
  for (const std::int32_t size : {0, -1, -200}) {
    SCOPED_TRACE(size);
    char guard[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
    EXPECT_EQ(send(DrvLEITORA_LeCodigo, size, param(guard)),
              static_cast<std::int32_t>(kLine.size()));
    EXPECT_EQ(guard[0], '#');
  }
  // A buffer shorter than the read gets its first characters, no NUL.
  const Code part = take(10, 100);
  // The answer is the full 34 though 10 characters were copied; the rest is gone, as the next take
  // shows.
  EXPECT_EQ(part.result, static_cast<std::int32_t>(kLine.size()));
  EXPECT_EQ(part.text, kLine.substr(0, 10));
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);
}

TEST_F(Cmc7Test, QueueHolds131ReadsAndDropsFurtherOnes) {
  startReader(Cmc7Reader::Protocol::kLine);
  for (int i = 0; i < 140; ++i) {
    reader->read("doc" + std::to_string(i));
    clock.advance(30);
    // Polling after every ten documents moves them from the port into the queue. doc0 to doc130
    // fill its 131 places and doc131 to doc139 are dropped, so the newest reads are lost, not the
    // oldest.
    if (i % 10 == 9) {
      EXPECT_GT(peek(), 0);  // polls the port
    }
  }
  EXPECT_GT(peek(), 0);
  int taken = 0;
  std::string last;
  for (Code c = take(); c.result > 0; c = take()) {
    ++taken;
    last = c.text;
  }
  EXPECT_EQ(taken, 131);
  EXPECT_EQ(last, "doc130");
}

TEST_F(Cmc7Test, PortInUseAnswersMinusFourAndLeavesNoQueue) {
  reader = std::make_unique<Cmc7Reader>(com2, Cmc7Reader::Protocol::kBlock);
  start("cmc7", "[CMC7]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\n", "CMC7");
  // Windows reports error 5, access denied, for a port that another program holds.
  com2.setOpenError(5);
  EXPECT_EQ(send(DrvLEITORA_Abre), DRVRET_NAOPRONTO);
  send(DrvLEITORA_Habilita, 1);
  EXPECT_EQ(take().result, LEITORA_SEMDADOS);
  EXPECT_EQ(send(DrvLEITORA_Fecha), 0);
  EXPECT_EQ(send(DrvLEITORA_Consulta, 0), 0);
  EXPECT_EQ(send(DrvLEITORA_Le, 10, 0), 0);
}

}  // namespace
}  // namespace peripherals_test
