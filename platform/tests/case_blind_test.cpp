#include "case_blind.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

TEST(CompareCaseBlind, FoldsAsciiLettersOnly) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } const cases[] = {
      {"Caixa", "cAIXA", 0},  // equal whatever the case
      {"", "", 0},            // empty texts are equal
      {"a", "B", -1},         // letters sort alphabetically, not by code
      {"B", "a", 1},          // the same, the other way round
      {"ab", "AB C", -1},     // a prefix sorts first
      {"[", "a", -1},         // '[' lies between 'Z' and 'a': letters fold to lower case
      {"ÇAO", "çao", -1},     // accented letters are not folded
      {"ç", "Z", 1},          // bytes above 127 sort after ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(compareCaseBlind(c.a, c.b)), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compareCaseBlind(c.b, c.a)), -c.order) << c.b << " / " << c.a;
  }
}

}  // namespace
}  // namespace kx::platform
