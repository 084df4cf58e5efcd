// Plain blocks with a terminator, through the fake port and through a pty.
#include <cstring>
#include <string>

#include "serial_fixture.h"

namespace kxtest {
namespace {

using kx::testing::Bytes;
using kx::testing::bytesOf;

using BlockTest = LinkTest;

struct SendBlockCase {
  const char* name;
  std::string data;
  std::int32_t length;
  std::int32_t terminator;
  std::string wire;
};

TEST_P(BlockTest, SendBlockWritesTheBytesThenTheTerminator) {
  using namespace std::string_literals;
  const SendBlockCase cases[] = {
      {"TextWithCarriageReturn", "ABC", 0, 0x0D, "ABC\r"},
      {"NoTerminator", "ABC", 0, -1, "ABC"},
      {"LengthCutsTheData", "ABCDEF", 2, 0x0A, "AB\n"},
      {"LengthCarriesNulBytes", "A\0B"s, 3, -1, "A\0B"s},
  };
  for (const SendBlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    link->clearWire();
    EXPECT_EQ(KXAUX_SendBlock(port, c.data.c_str(), c.length, c.terminator, kTimeoutMs), 0);
    settle();
    EXPECT_EQ(link->wire(), bytesOf(c.wire));
  }
}

TEST_P(BlockTest, ReceiveBlockStopsAtTheTerminatorWithoutStoringIt) {
  link->send(bytesOf("12345\r"));
  char buffer[16];
  EXPECT_EQ(KXAUX_ReceiveBlock(port, buffer, 15, 0x0D, kTimeoutMs), 5);
  EXPECT_STREQ(buffer, "12345");
}

TEST_P(BlockTest, ReceiveBlockWithoutTerminatorReturnsAsSoonAsTheMaximumIsStored) {
  link->send(bytesOf("123456"));
  char buffer[8];
  EXPECT_EQ(KXAUX_ReceiveBlock(port, buffer, 4, -1, kTimeoutMs), 4);
  EXPECT_STREQ(buffer, "1234");
  EXPECT_EQ(KXAUX_ReceiveBlock(port, buffer, 2, -1, kTimeoutMs), 2);
  EXPECT_STREQ(buffer, "56");
}

TEST_P(BlockTest, ALongLineIsCutAtTheMaximumAndReadOnToItsTerminator) {
  link->send(bytesOf("123456789\r"));
  link->send(bytesOf("OK\r"), 50);
  char area[16];
  std::memset(area, '#', sizeof area);
  EXPECT_EQ(KXAUX_ReceiveBlock(port, area, 4, 0x0D, kTimeoutMs), 4);
  EXPECT_STREQ(area, "1234");
  EXPECT_EQ(std::string(area + 5, sizeof area - 5), std::string(sizeof area - 5, '#'));
  char next[8];
  EXPECT_EQ(KXAUX_ReceiveBlock(port, next, 7, 0x0D, kTimeoutMs), 2);
  EXPECT_STREQ(next, "OK");
}

TEST_P(BlockTest, ReceiveBlockTimesOutWhenTheLineStops) {
  link->send(bytesOf("12"));
  char buffer[16];
  const std::uint32_t start = clock.now();
  EXPECT_EQ(KXAUX_ReceiveBlock(port, buffer, 15, 0x0D, kTimeoutMs), -1);
  EXPECT_GE(clock.now() - start, kTimeoutMs);
}

TEST_P(BlockTest, ADeviceThatNeverSendsTheTerminatorEndsAsATimeOut) {
  link->sendEndless(bytesOf("0123456789"));
  char buffer[33];
  EXPECT_EQ(KXAUX_ReceiveBlock(port, buffer, 32, 0x0D, kTimeoutMs), -1);
  link->stopSending();
}

INSTANTIATE_TEST_SUITE_P(Carriers, BlockTest, ::testing::Values(Carrier::kFake, Carrier::kPty),
                         carrierName);

}  // namespace
}  // namespace kxtest
