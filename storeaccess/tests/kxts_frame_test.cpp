// Golden vectors worked out by hand from the protocol's constants (check
// start 0x5A; scramble: out = ((in ^ previous ^ 0xC6) + 0x3B) mod 256, the
// chain starting from the seed). Client and server must both meet them.
#include "kx/storeaccess/kxts_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// OPEN, NID 2, DataLen 5, clear.
constexpr std::array<std::uint8_t, 16> kClearOpen = {
    0x00, 0x00, 0x4E, 0x00, 0x00, 0x10, 0x05, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00};
// The same header seeded with 0x37: bytes 2..15 scrambled, chain ends at 0x57.
constexpr std::array<std::uint8_t, 16> kSeededOpen = {
    0x37, 0x00, 0xFA, 0x77, 0xEC, 0x75, 0xF1, 0x72, 0xEF, 0x64, 0xDB, 0x58, 0xD8, 0x59, 0xDA, 0x57};

TEST(KxtsFrame, CheckByteOfAClearHeader) {
  TSCAB h;
  h.CabLen = 16;
  h.DataLen = 5;
  h.NID = 2;
  h.Command = RFCMD_OPEN;
  std::uint8_t bytes[16];
  TscabEncode(h, bytes);
  EXPECT_EQ(FrameCheckByte(bytes), 0x4E);
  bytes[2] = FrameCheckByte(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 16),
            std::vector<std::uint8_t>(kClearOpen.begin(), kClearOpen.end()));
}

TEST(KxtsFrame, CheckByteLeavesOutSeedAndItself) {
  std::array<std::uint8_t, 16> h = kClearOpen;
  h[0] = 0x99;
  h[1] = 0x77;
  h[2] = 0x00;
  EXPECT_EQ(FrameCheckByte(h.data()), 0x4E);
}

TEST(KxtsFrame, ScrambleGoldenBytes) {
  std::uint8_t bytes[] = {0x00, 0x41, 0xFF};
  EXPECT_EQ(FrameScramble(bytes, 3, 0x37), 0x1A);
  EXPECT_EQ(bytes[0], 0x2C);
  EXPECT_EQ(bytes[1], 0xE6);
  EXPECT_EQ(bytes[2], 0x1A);
  EXPECT_EQ(FrameUnscramble(bytes, 3, 0x37), 0x1A);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x41);
  EXPECT_EQ(bytes[2], 0xFF);
}

TEST(KxtsFrame, SeededHeaderAndDataAreOneChain) {
  std::array<std::uint8_t, 16> h = kClearOpen;
  h[0] = 0x37;
  const std::uint16_t chain = FrameScramble(h.data() + 2, 14, 0x37);
  EXPECT_EQ(h, kSeededOpen);
  EXPECT_EQ(chain, 0x57);
  std::uint8_t data[] = {0x02, 0x00, 0x00, 0x00, 0x00};
  FrameScramble(data, 5, chain);
  const std::uint8_t golden[] = {0xCE, 0x43, 0xC0, 0x41, 0xC2};
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + 5),
            std::vector<std::uint8_t>(golden, golden + 5));
}

TEST(KxtsFrame, HeaderFieldsAreLittleEndianAtTheirOffsets) {
  TSCAB h;
  h.Seed = 0x0102;
  h.crc = 0x03;
  h.Reserved = 0x0504;
  h.CabLen = 0x06;
  h.DataLen = -2;
  h.NID = 0x0B0A;
  h.Command = 0x0D0C;
  h.Status = 0x0F0E;
  std::uint8_t b[16];
  TscabEncode(h, b);
  const std::uint8_t expected[16] = {0x02, 0x01, 0x03, 0x04, 0x05, 0x06, 0xFE, 0xFF,
                                     0xFF, 0xFF, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16),
            std::vector<std::uint8_t>(expected, expected + 16));
  const TSCAB back = TscabDecode(b);
  EXPECT_EQ(back.DataLen, -2);
  EXPECT_EQ(back.NID, 0x0B0A);
  EXPECT_EQ(back.Status, 0x0F0E);
}

TEST(KxtsFrame, ZeroSeedIsReplaced) {
  EXPECT_EQ(FrameSeedFromTick(0x12300), FrameSeedFromTick(0x45600));
  EXPECT_NE(FrameSeedFromTick(0x100), 0);
  EXPECT_EQ(FrameSeedFromTick(0x1237), 0x37);
}

}  // namespace
