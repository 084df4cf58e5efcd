// Profile access on the current setup file, through the exports.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kx/kxaux.h"
#include "setup_folder.h"

namespace kx::kxaux::test {
namespace {

class Profile : public SetupFolder {
 protected:
  void SetUp() override {
    SetupFolder::SetUp();
    KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  }

  std::vector<std::int32_t> readArray(const char* key, std::int32_t count, std::int32_t* result) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(count) + 1, 0x5A5A5A5A);
    *result = KXAUX_GetProfileNumberArray("s", key, values.data(), count);
    EXPECT_EQ(values.back(), 0x5A5A5A5A) << "written past the array";
    values.pop_back();
    return values;
  }
};

TEST_F(Profile, StringsGoToTheSelectedFile) {
  ASSERT_NE(KXAUX_WriteProfileString("Printer", "Port", "COM1:9600,N,8,1"), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[Printer]\r\nPort=COM1:9600,N,8,1\r\n");
  EXPECT_EQ(readString("printer", "PORT"), "COM1:9600,N,8,1");

  KXAUX_SetSetupFileName(SETUPFILE_DEVSTAT);
  EXPECT_EQ(readString("Printer", "Port"), "<default>");
  ASSERT_NE(KXAUX_WriteProfileString("Day", "Open", "1"), 0);
  EXPECT_EQ(folder.read("state/devstat.ini"), "[Day]\r\nOpen=1\r\n");

  KXAUX_SetSetupFileName(SETUPFILE_DEFAULT);
  EXPECT_EQ(readString("Printer", "Port"), "COM1:9600,N,8,1");
}

TEST_F(Profile, NullDefaultIsEmpty) {
  char value[8] = "junk";
  EXPECT_EQ(KXAUX_GetProfileString("s", "missing", nullptr, value, sizeof value), 0u);
  EXPECT_STREQ(value, "");
}

TEST_F(Profile, NullKeyAndEraseRemoveTheSection) {
  folder.write("korvanix.ini", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n[c]\r\nz=3\r\n");
  ASSERT_NE(KXAUX_WriteProfileString("a", nullptr, nullptr), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[b]\r\ny=2\r\n[c]\r\nz=3\r\n");
  ASSERT_NE(KXAUX_EraseProfileSection("C"), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[b]\r\ny=2\r\n");
  ASSERT_NE(KXAUX_WriteProfileString("b", "y", nullptr), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[b]\r\n");
  EXPECT_NE(KXAUX_ProfFlush(), 0);
}

TEST_F(Profile, NumbersReadAsUnsignedDecimals) {
  folder.write("korvanix.ini", "[s]\r\nletters=abc\r\nmixed=42abc\r\nblank=\r\nten=10\r\n");
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "letters", 5), 0u);
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "mixed", 5), 42u);
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "blank", 5), 0u);
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "ten", 5), 10u);
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "missing", 5), 5u);
}

// Numbers are written as unsigned 32-bit decimals; reading them back as C
// longs turned every value above 2^31 - 1 into another number.
TEST_F(Profile, EveryNumberReadsBackAsWritten) {
  for (const std::uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    ASSERT_NE(KXAUX_WriteProfileNumber("s", "n", value), 0);
    EXPECT_EQ(KXAUX_GetProfileNumber("s", "n", 12345), value);
  }
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "missing", 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(KXAUX_GetProfileNumber("s", "missing", 0x80000001u), 0x80000001u);
}

TEST_F(Profile, EveryArrayReadsBackAsWritten) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t written[] = {-1, kMin, kMax, 0, 7, -123456};
  ASSERT_NE(KXAUX_WriteProfileNumberArray("s", "a", written, 6), 0);
  std::int32_t result = 0;
  EXPECT_EQ(readArray("a", 6, &result),
            std::vector<std::int32_t>(std::begin(written), std::end(written)));
  EXPECT_EQ(result, 1);
}

TEST_F(Profile, ArraysAreWrittenWithATrailingBlank) {
  const std::int32_t values[] = {5, 7};
  ASSERT_NE(KXAUX_WriteProfileNumberArray("s", "a", values, 2), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[s]\r\na=5 7 \r\n");
}

TEST_F(Profile, ArraysSplitAtEachBlank) {
  folder.write("korvanix.ini",
               "[s]\r\nthree=1 2 3\r\ngap=1  2\r\nsigned=-5 +6 x 9\r\nstar=*1 2\r\nempty=\r\n");
  struct Case {
    const char* key;
    std::int32_t count;
    std::int32_t result;
    std::vector<std::int32_t> values;
  };
  const Case cases[] = {
      {"three", 2, 1, {1, 2}},  {"three", 5, 1, {1, 2, 3, 0, 0}},
      {"gap", 3, 1, {1, 0, 2}}, {"signed", 4, 1, {-5, 6, 0, 9}},
      {"star", 2, 0, {0, 0}},   {"missing", 3, 0, {0, 0, 0}},
      {"empty", 2, 1, {0, 0}},  {"three", 0, 1, {}},
  };
  for (const Case& c : cases) {
    std::int32_t result = -1;
    EXPECT_EQ(readArray(c.key, c.count, &result), c.values) << c.key << " " << c.count;
    EXPECT_EQ(result, c.result) << c.key << " " << c.count;
  }
}

// The list used to be built in a fixed 256-byte buffer with no bound: a long
// one ran past it. One that does not fit in 255 characters is not written.
TEST_F(Profile, AnArrayTooLongForOneValueIsNotWritten) {
  folder.write("korvanix.ini", "[s]\r\na=1 2 \r\n");
  // "4294967295 " is 11 characters: 23 of them make 253, 24 make 264.
  const std::vector<std::int32_t> fits(23, -1);
  const std::vector<std::int32_t> tooLong(24, -1);
  const std::vector<std::int32_t> farTooLong(1000, -1);
  EXPECT_EQ(KXAUX_WriteProfileNumberArray("s", "a", tooLong.data(), 24), 0);
  EXPECT_EQ(KXAUX_WriteProfileNumberArray("s", "a", farTooLong.data(), 1000), 0);
  EXPECT_EQ(folder.read("korvanix.ini"), "[s]\r\na=1 2 \r\n");

  ASSERT_NE(KXAUX_WriteProfileNumberArray("s", "a", fits.data(), 23), 0);
  std::int32_t result = 0;
  EXPECT_EQ(readArray("a", 23, &result), fits);
}

}  // namespace
}  // namespace kx::kxaux::test
