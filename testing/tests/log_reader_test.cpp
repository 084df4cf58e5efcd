#include "kx/testing/log_reader.h"

#include <gtest/gtest.h>

namespace {

using kx::testing::decodeLog;

std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Records worked out by hand from the format, one feature each.
struct Golden {
  const char* what;
  std::string record;
  std::string line;
};

TEST(LogReader, DecodesHandMadeRecords) {
  const Golden cases[] = {
      {"empty line", bytes({0xFF, 0x41, 0x20, 0x01}), ""},
      {"one plain byte", bytes({0xFF, 0x41, 0x61, 0x86, 0x01}), "A"},
      {"run of zeros", bytes({0xFF, 0x41, 0x50, 0x49, 0x04, 0x01}), "00000"},
      {"run of another byte", bytes({0xFF, 0x20, 0x20, 0xFB, 0xB2, 0x33, 0x01}), "xxxx"},
      {"escaped body byte", bytes({0xFF, 0x39, 0x40, 0x1B, 0x3E, 0x01}), " "},
      {"run code byte as data", bytes({0xFF, 0x30, 0x3E, 0x29, 0xE5, 0x03, 0x01}), "\x1E"},
  };
  for (const Golden& c : cases) {
    const auto log = decodeLog(c.record);
    ASSERT_TRUE(log.ok()) << c.what << ": " << log.error;
    ASSERT_EQ(log.lines.size(), 1u) << c.what;
    EXPECT_EQ(log.lines[0], c.line) << c.what;
  }
}

TEST(LogReader, ReadsRecordsBackToBack) {
  const auto log = decodeLog(bytes({0xFF, 0x41, 0x61, 0x86, 0x01, 0xFF, 0x41, 0x20, 0x01}));
  ASSERT_TRUE(log.ok()) << log.error;
  EXPECT_EQ(log.lines, (std::vector<std::string>{"A", ""}));
}

TEST(LogReader, ReportsMalformedRecords) {
  const Golden cases[] = {
      {"garbage before a record", bytes({0x41, 0xFF, 0x41, 0x20, 0x01}), ""},
      {"no end byte", bytes({0xFF, 0x41, 0x61, 0x86}), ""},
      {"header cut short", bytes({0xFF, 0x41}), ""},
      {"check does not match", bytes({0xFF, 0x41, 0x62, 0x86, 0x01}), ""},
      {"raw line feed in the body", bytes({0xFF, 0x41, 0x61, 0x0A, 0x01}), ""},
      {"escape of an ordinary byte", bytes({0xFF, 0x41, 0x61, 0x1B, 0x86, 0x01}), ""},
      {"key below 0x20", bytes({0xFF, 0x10, 0x20, 0x01}), ""},
  };
  for (const Golden& c : cases) {
    EXPECT_FALSE(decodeLog(c.record).ok()) << c.what;
  }
}

}  // namespace
