// The scrambled record: round trips, the bytes a record may hold, one golden
// record, and decoding that stops at its work area.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kx/testing/day_file_reader.h"
#include "record_codec.h"

namespace kx::oplog {
namespace {

struct Codec {
  std::unique_ptr<CodecWork> work = std::make_unique<CodecWork>();
  char text[kCodecArea];
  std::uint8_t scratch[kCodecArea];

  std::string encode(std::string_view line, std::uint8_t key = 0x41) {
    const std::size_t n = encodeRecord(line, key, *work);
    return std::string(reinterpret_cast<const char*>(work->record), n);
  }
  // Decodes a record as the day file holds it (with its end byte).
  std::optional<std::string> decode(std::string_view record) {
    if (record.empty() || record.back() != '\x01') return std::nullopt;
    record.remove_suffix(1);
    const auto n = decodeRecord(record, text, scratch);
    if (!n) return std::nullopt;
    return std::string(text, *n);
  }
};

const std::string kLines[] = {
    "0200000400080120162024283236000t6100t1120000020425",
    std::string(300, '0'),
    std::string(600, 'x') + "tail",
    "runs 000 0000 aaa bbbb 00",
    std::string("\x1d\x1e\x1d\x1d\x1e\x1e", 6),         // the run codes themselves
    std::string("\xff\x01\r\n\x1a\x1b\xfe\x00 z", 10),  // every escaped value
    std::string("Jo\xe3o P\xe9rez a\xe7\xfa"
                "car",
                15),  // Windows-1252 letters
    "",
};

TEST(RecordCodec, RoundTripsAndTheTestKitReadsTheSame) {
  Codec codec;
  for (const std::string& line : kLines) {
    for (const std::uint8_t key : {0x20, 0x41, 0x7F, 0xC3, 0xFF}) {
      const std::string record = codec.encode(line, key);
      ASSERT_FALSE(record.empty()) << line;
      EXPECT_EQ(codec.decode(record), line) << "key " << int(key);
      const auto read = kx::testing::decodeDayFile(record + '\x01');
      ASSERT_TRUE(read.ok()) << read.error;
      ASSERT_EQ(read.lines.size(), 1u);
      EXPECT_EQ(read.lines[0].text, line);
    }
  }
}

TEST(RecordCodec, ARecordHoldsNoLineEndAndOnlyItsOwnMarkers) {
  Codec codec;
  for (const std::string& line : kLines) {
    const std::string record = codec.encode(line, 0x20);
    ASSERT_GE(record.size(), 4u);
    EXPECT_EQ(static_cast<std::uint8_t>(record.front()), kRecordStart);
    EXPECT_EQ(static_cast<std::uint8_t>(record.back()), kRecordEnd);
    const std::string body = record.substr(1, record.size() - 2);
    EXPECT_EQ(body.find_first_of(std::string("\r\n\x01\x00\x1a\xff\xfe", 7)), std::string::npos);
  }
}

TEST(RecordCodec, KeyComesFromTheTickCountAboveTheControlRange) {
  EXPECT_EQ(recordKey(0x12345641), 0x41);
  EXPECT_EQ(recordKey(0x00000005), 0x25);
  EXPECT_EQ(recordKey(0x000000FF), 0xFF);
}

TEST(RecordCodec, GoldenRecord) {
  // Pins the stored form: every reader of the day files depends on it.
  Codec codec;
  const std::string record = codec.encode("0300000400080120162024283236000t6100t112", 0x41);
  std::string hex;
  for (const char c : record) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", static_cast<std::uint8_t>(c));
    hex += b;
  }
  EXPECT_EQ(hex, "FF4124FAAAFB569AC4E93D12E456A1AD1172AD0C772E812725298BF562AC6FBDDF0441194CBE01");
}

TEST(RecordCodec, ALineTooLongForItsWorkAreaIsRefused) {
  Codec codec;
  std::string line;
  for (std::size_t i = 0; i < kCodecArea + 10; ++i) line += static_cast<char>('a' + i % 2);
  EXPECT_TRUE(codec.encode(line).empty());
  // Short enough to compact, but its escapes make the record too long.
  line.assign(kCodecArea - 100, '\xff');
  for (std::size_t i = 0; i < line.size(); i += 2) line[i] = 'a';
  EXPECT_TRUE(codec.encode(line, 0x20).empty());
}

TEST(RecordCodec, DecodingStopsAtTheWorkArea) {
  // 5000 equal bytes compact into a few run codes; expanded they would not
  // fit the text area, so the record is refused, not written past it.
  Codec codec;
  const std::string bomb = codec.encode(std::string(5000, 'A'));
  ASSERT_FALSE(bomb.empty());
  EXPECT_LT(bomb.size(), 100u);
  EXPECT_EQ(codec.decode(bomb), std::nullopt);
  EXPECT_EQ(codec.decode(codec.encode(std::string(kCodecArea, 'A'))), std::string(kCodecArea, 'A'));
}

TEST(RecordCodec, DamagedRecordsAreRefused) {
  Codec codec;
  const std::string good = codec.encode("0300000400080120162024283236000t6100t112");
  ASSERT_TRUE(codec.decode(good));
  for (std::size_t i = 1; i + 1 < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x04);
    EXPECT_NE(codec.decode(bad), "0300000400080120162024283236000t6100t112") << "byte " << i;
  }
  EXPECT_EQ(codec.decode(std::string("\xff\x41", 2) + '\x01'), std::nullopt);
  EXPECT_EQ(codec.decode(std::string("\xff\x10\x30", 3) + '\x01'), std::nullopt);  // key below 0x20
  EXPECT_EQ(codec.decode(good.substr(0, good.size() - 3) + "\x1b\x01"), std::nullopt);
  EXPECT_EQ(codec.decode(good.substr(0, 5) + "\r" + good.substr(5)), std::nullopt);
}

}  // namespace
}  // namespace kx::oplog
