#include "kx/platform/string_table.h"

#include <gtest/gtest.h>

namespace {

using kx::platform::StringEntry;
using kx::platform::StringTable;

constexpr StringEntry kEntries[] = {{1, "Time Out"}, {101, "\"Porta\""}, {1000, ""}};
constexpr StringTable kTable(kEntries);

TEST(StringTable, FindsTextsByNumberAndFallsBackWhereItHasNone) {
  EXPECT_STREQ(kTable.text(1), "Time Out");
  EXPECT_STREQ(kTable.text(101), "\"Porta\"");
  EXPECT_STREQ(kTable.text(2), "???");
  EXPECT_STREQ(kTable.text(2, "Indeterminado"), "Indeterminado");
  EXPECT_EQ(kTable.find(2), nullptr);
  EXPECT_STREQ(kTable.text(1000), "") << "an empty text is a text";
  EXPECT_STREQ(StringTable().text(1), "???");
}

TEST(StringTable, LoadCutsToTheBufferAndEmptiesItForAMissingText) {
  char buffer[5] = "xxxx";
  EXPECT_EQ(kTable.load(1, buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "Time");
  EXPECT_EQ(kTable.load(7, buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(kTable.load(1, nullptr, 10), 0u);
  EXPECT_EQ(kTable.load(1, buffer, 0), 0u);
}

}  // namespace
