// The request frame byte by byte, the field list and the reply's layout.
#include <gtest/gtest.h>

#include <string>

#include "kx/ecftmfb/frame.h"

namespace {

using kx::ecftmfb::BuildRequest;
using kx::ecftmfb::Bytes;
using kx::ecftmfb::FieldList;
using kx::ecftmfb::NextSequence;
using kx::ecftmfb::ParseReply;

Bytes bytes(std::initializer_list<int> list) {
  Bytes b;
  for (const int v : list) b.push_back(static_cast<std::uint8_t>(v));
  return b;
}

std::uint16_t sumOf(const Bytes& frame) {
  // Everything between STX and ETX, plus 5 for the two.
  std::uint16_t sum = 5;
  for (std::size_t i = 1; i + 5 < frame.size(); ++i)
    sum = static_cast<std::uint16_t>(sum + frame[i]);
  return sum;
}

TEST(Frame, StatusRequestByteByByte) {
  const Bytes frame = BuildRequest(0x82, 0x0001, 0x0000, "");
  // 5 + 0x82 + 0x01 + 0x1C = 0xA4.
  EXPECT_EQ(frame, bytes({0x02, 0x82, 0x00, 0x01, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'A', '4'}));
}

TEST(Frame, ControlBytesTravelBehindEscAndBothCount) {
  // Command 0x0A02 has a 0x02 byte; the field holds 0x02 and an FS.
  const std::string fields = std::string("A\x02") + '\x1C' + "B";
  const Bytes frame = BuildRequest(0x90, 0x0A02, 0x0003, fields);
  const Bytes expectedBody =
      bytes({0x90, 0x0A, 0x1B, 0x02, 0x1C, 0x00, 0x1B, 0x03, 0x1C, 'A', 0x1B, 0x02, 0x1C, 'B'});
  ASSERT_EQ(frame.substr(1, expectedBody.size()), expectedBody);
  EXPECT_EQ(frame[1 + expectedBody.size()], 0x03);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", sumOf(frame));
  EXPECT_EQ(std::string(frame.end() - 4, frame.end()), digits);
}

TEST(Frame, SequenceWrapsFromFFTo81) {
  EXPECT_EQ(NextSequence(0x81), 0x82);
  EXPECT_EQ(NextSequence(0xFE), 0xFF);
  EXPECT_EQ(NextSequence(0xFF), 0x81);
}

TEST(FieldList, EveryFieldKeepsItsPlace) {
  struct Case {
    std::vector<std::string> fields;
    std::string text;
  };
  const Case cases[] = {
      {{"", "ARROZ", "1"},
       "\x1C"
       "ARROZ\x1C"
       "1"},
      {{"", ""}, "\x1C"},
      {{"a", "", "c"},
       "a\x1C\x1C"
       "c"},
      {{"x"}, "x"},
  };
  for (const Case& c : cases) {
    FieldList list;
    for (const auto& f : c.fields) list.add(f);
    EXPECT_EQ(list.text(), c.text);
    EXPECT_EQ(list.count(), c.fields.size());
  }
}

TEST(FieldList, ControlBytesOfAHostTextBecomeBlanks) {
  FieldList list;
  list.add(std::string("RUA A") + '\x1C' + "N 1\x02\r\n");
  list.add("X");
  EXPECT_EQ(list.text(),
            "RUA A N 1   \x1C"
            "X");
}

TEST(FieldList, AFieldThatWouldReachTheLimitIsSentEmpty) {
  FieldList list;
  list.add(std::string(2040, 'a'));
  list.add(std::string(7, 'b'));  // 2040 + 1 + 7 = 2048: too long
  list.add("c");
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(list.text(), std::string(2040, 'a') +
                             "\x1C\x1C"
                             "c");
}

Bytes replyBody(std::uint16_t ps, std::uint16_t fs, std::uint16_t rc, const std::string& fields) {
  Bytes b = bytes(
      {ps >> 8, ps & 0xFF, 0x1C, fs >> 8, fs & 0xFF, 0x1C, ' ', rc >> 8, rc & 0xFF, ' ', 0x1C});
  b.append(fields.begin(), fields.end());
  return b;
}

TEST(Reply, StatusWordsCodeAndFields) {
  const auto r = ParseReply(replyBody(0x1001, 0x0081, 0x090C,
                                      "a\x1C\x1C"
                                      "c\x1C"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->printerStatus, 0x1001);
  EXPECT_EQ(r->fiscalStatus, 0x0081);
  EXPECT_EQ(r->returnCode, 0x090C);
  EXPECT_EQ(r->fields, (std::vector<std::string>{"a", "", "c"}));
}

TEST(Reply, ShorterThanItsHeaderIsNoReply) {
  const Bytes full = replyBody(0, 0, 0, "");
  EXPECT_TRUE(ParseReply(full));
  EXPECT_FALSE(ParseReply(full.substr(0, 10)));
  EXPECT_FALSE(ParseReply(Bytes()));
}

TEST(Reply, KeepsAtMostAHundredFields) {
  std::string many;
  for (int i = 0; i < 150; ++i) many += std::to_string(i) + "\x1C";
  const auto r = ParseReply(replyBody(0, 0, 0, many));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->fields.size(), 100u);
  EXPECT_EQ(r->fields[99], "99");
}

}  // namespace
