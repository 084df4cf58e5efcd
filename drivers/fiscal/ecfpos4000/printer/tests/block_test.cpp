// Blocks on the wire: layout, counter, checksum and the length limit.
#include <gtest/gtest.h>

#include "kx/ecfpos4000/block.h"

namespace {

namespace ecf = kx::ecfpos4000;

TEST(Block, TwoDataBytesWithTheCounterMakeLengthFour) {
  const std::uint8_t data[] = {0x41, 0x42};
  const auto block = ecf::encodeBlock(7, 130, std::uint16_t{0x0302}, data);
  ASSERT_TRUE(block);
  const ecf::Bytes expected = {
      0x01, 7,    130,
      4,    0x02, 0x03,
      0x41, 0x42, static_cast<std::uint8_t>(7 + 130 + 4 + 2 + 3 + 0x41 + 0x42)};
  EXPECT_EQ(*block, expected);
}

TEST(Block, WithoutTheCounterTheLengthIsTheData) {
  const std::uint8_t data[] = {0};
  const auto block = ecf::encodeBlock(255, 7, std::nullopt, data);
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, (ecf::Bytes{0x01, 255, 7, 1, 0, static_cast<std::uint8_t>(255 + 7 + 1)}));
}

TEST(Block, TheChecksumWrapsAtEightBits) {
  const std::uint8_t bytes[] = {0xFF, 0xFF, 0x03};
  EXPECT_EQ(ecf::blockChecksum(bytes), 0x01);
}

TEST(Block, DataUpToTheLengthByteFitsAndNoMore) {
  const ecf::Bytes full(253, 'x');
  const auto withCounter = ecf::encodeBlock(1, 130, std::uint16_t{1}, full);
  ASSERT_TRUE(withCounter);
  EXPECT_EQ((*withCounter)[3], 255);
  EXPECT_EQ(withCounter->size(), 4u + 255u + 1u);
  const ecf::Bytes tooMany(254, 'x');
  EXPECT_FALSE(ecf::encodeBlock(1, 130, std::uint16_t{1}, tooMany));
  EXPECT_TRUE(ecf::encodeBlock(1, 3, std::nullopt, ecf::Bytes(255, 'x')));
  EXPECT_FALSE(ecf::encodeBlock(1, 3, std::nullopt, ecf::Bytes(256, 'x')));
}

}  // namespace
