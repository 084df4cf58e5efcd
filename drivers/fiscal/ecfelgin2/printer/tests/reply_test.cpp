/*
 * Checks how the text between a reply's braces is split and read. Most tests build a text with its
 * correct length through the body helper, parse it into a Reply and then query that Reply by
 * parameter name. Parsing must succeed before the readers mean anything, hence the ASSERT on the
 * parse result ahead of them.
 */
#include "kx/ecfelgin2/reply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kx::ecfelgin2::ParseReply;
using kx::ecfelgin2::Reply;
using kx::ecfelgin2::ReplyCheck;

// Appends the character count of everything before it, last semicolon included: "1;0;;" has 5
// characters and becomes "1;0;;5".
std::string body(const std::string& fields) { return fields + std::to_string(fields.size()); }

TEST(Reply, TakesSequenceAndCodeFromTheFrontAndTheLengthFromTheBack) {
  Reply r;
  // The semicolon and the space inside the quotes belong to the value. Numbers use a point for
  // thousands and a comma for decimals, so 1.234,56 reads as 1234.56 and 1.234 as the integer
  // 1234.
  const std::string b = body("7;0;Texto=\"a;b c\" Valor=1.234,56 Num=1.234;");
  ASSERT_EQ(ParseReply(b, &r), ReplyCheck::kValid);
  EXPECT_EQ(r.sequence, "7");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.GetTextParam("Texto"), "a;b c");
  EXPECT_DOUBLE_EQ(r.GetMoneyParam("Valor"), 1234.56);
  EXPECT_EQ(r.GetIntParam("Num"), 1234);
}

TEST(Reply, ManySemicolonsNeverOverrunTheFields) {
  Reply r;
  const std::string b = body("3;8014;Circunstancia=\";;;;;;;;;;;;;;;;\";");
  ASSERT_EQ(ParseReply(b, &r), ReplyCheck::kValid);
  EXPECT_EQ(r.code, 8014);
  EXPECT_EQ(r.GetTextParam("Circunstancia"), std::string(16, ';'));
}

TEST(Reply, AWrongLengthOrMissingFieldsAreNoReply) {
  Reply r;
  // The text before the length has 5 characters, so 6 is refused, as is a length that is not a
  // number.
  EXPECT_EQ(ParseReply("1;0;;6", &r), ReplyCheck::kBadLength);
  EXPECT_EQ(ParseReply("1;0;;x", &r), ReplyCheck::kBadLength);
  EXPECT_EQ(ParseReply("no fields", &r), ReplyCheck::kNoFields);
  // The length is wrong here too, since "1;" has 2 characters and not 4, but the missing fields
  // decide the result.
  EXPECT_EQ(ParseReply("1;4", &r), ReplyCheck::kNoFields);
  // An empty parameter list is a valid reply.
  EXPECT_EQ(ParseReply(body("1;0;;"), &r), ReplyCheck::kValid);
}

TEST(Reply, ReadersOfFlagsDatesTimesAndAbsentNames) {
  Reply r;
  ASSERT_EQ(ParseReply(body("1;0;A=Y B=true C=N D=#07/12/2026# H=10:20:30 SubValor=9;"), &r),
            ReplyCheck::kValid);
  EXPECT_TRUE(r.GetFlagParam("A"));
  EXPECT_TRUE(r.GetFlagParam("B"));
  EXPECT_FALSE(r.GetFlagParam("C"));
  // An absent flag reads as false, the same as N.
  EXPECT_FALSE(r.GetFlagParam("Z"));
  REGDATA d{};
  ASSERT_TRUE(r.GetDateParam("D", &d));
  // The day comes first, so 07/12 is 7 December.
  EXPECT_EQ(d.day, 7);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.year, 2026);
  REGHORA h{};
  ASSERT_TRUE(r.GetTimeParam("H", &h));
  EXPECT_EQ(h.hour, 10);
  EXPECT_EQ(h.second, 30);
  EXPECT_FALSE(r.GetDateParam("X", &d));
  // A failed read also clears the output: d still held 2026 from the read above.
  EXPECT_EQ(d.year, 0);
}

// The printer's lookup of a name in a parameter list, row by row: the value
// found, or none.
TEST(Reply, FindParamMatchesANameAtTheEndOfTheFirstPairThatEndsWithIt) {
  struct Row {
    const char* list;
    const char* name;
    const char* value;  // null: not found
  };
  const Row rows[] = {
      {"SubValor=9 Valor=1", "Valor", "9"},       // a longer name ending in it comes first
      {"ValorMoeda=3 Valor=4", "Valor", "4"},     // a longer name starting with it is passed
      {"ValorValor=5 Valor=6", "Valor", "6"},     // its first occurrence is not before '='
      {"Texto=\"a Valor=7\"", "Valor", nullptr},  // inside a quoted value only
      {"Valor=8", "Valor", "8"},
      {"SubValor=9", "Total", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    Reply r;
    ASSERT_EQ(ParseReply(body(std::string("1;0;") + row.list + ";"), &r), ReplyCheck::kValid);
    const std::string* found = r.FindParam(row.name);
    if (row.value == nullptr) {
      // A null pointer means the name was not found, which keeps it apart from a parameter with an
      // empty value.
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(*found, row.value);
    }
  }
}

}  // namespace
