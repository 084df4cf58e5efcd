#include "kx/storeaccess/buffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "kx/storeaccess/memory.h"

TEST(CBuffer, GrowsInStepsOf1024) {
  CBUFFER b;
  const std::vector<std::uint8_t> kilo(1023, 0xAB);
  ASSERT_EQ(b.Append("x", 1), 1);
  EXPECT_EQ(b.Capacity(), 1024u);
  ASSERT_EQ(b.Append(kilo.data(), 1023), 1);
  EXPECT_EQ(b.Length(), 1024u);
  EXPECT_EQ(b.Capacity(), 1024u);
  ASSERT_EQ(b.Append("y", 1), 1);
  EXPECT_EQ(b.Capacity(), 2048u);
  EXPECT_EQ(b.HighWater(), 1025u);
}

TEST(CBuffer, IntegersAreLittleEndianAndStringsKeepTheirNul) {
  CBUFFER b;
  b.AppendInt(-2);
  b.AppendShort(0x1234);
  b.AppendString("");
  b.AppendString(nullptr);
  b.AppendFill(0x7F, 2);
  const std::vector<std::uint8_t> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0, 0, 0x7F, 0x7F};
  EXPECT_EQ(std::vector<std::uint8_t>(b.Data(), b.Data() + b.Length()), expected);
}

TEST(CBuffer, FreeReturnsItsBlock) {
  const std::int32_t before = MemBlocks();
  {
    CBUFFER b;
    b.Append("abc", 3);
    EXPECT_EQ(MemBlocks(), before + 1);
    b.Assign("z", 1);
    EXPECT_EQ(b.Length(), 1u);
  }
  EXPECT_EQ(MemBlocks(), before);
}
