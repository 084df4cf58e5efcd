#include "kx/fiscal/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/fiscal/messages.h"

namespace {

using kx::fiscal::Backslash;
using kx::fiscal::MaskTotal;

struct MaskCase {
  const char* text;
  const char* masked;
};

TEST(MaskTotal, WritesEveryTotalInAnyCaseAsTAtTal) {
  const MaskCase cases[] = {
      {"Subtotal total", "SubT@TAL T@TAL"},
      {"TOTALTOTAL", "T@TALT@TAL"},
      {"ToTaL", "T@TAL"},
      {"TOTA", "TOTA"},
      {"", ""},
      {"TTOTAL", "TT@TAL"},
      {"sem a palavra", "sem a palavra"},
      // Windows-1252 letters are no ASCII letters: nothing folds onto them.
      {"TÓTAL", "TÓTAL"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(MaskTotal(c.text), c.masked) << c.text;
}

// The named-command family's rule: backslashes too, written '/'.
TEST(MaskTotal, WithSlashesWritesEveryBackslashAsASlash) {
  const MaskCase cases[] = {
      {"Total do item", "T@TAL do item"},
      {"a\\b", "a/b"},
      {"CAIXA\\", "CAIXA/"},
      {"\\total\\", "/T@TAL/"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(MaskTotal(c.text, Backslash::kSlash), c.masked) << c.text;
    EXPECT_EQ(MaskTotal(c.text).find('/'), std::string::npos) << "kept by default: " << c.text;
  }
}

TEST(MaskTotal, MasksALongTextWholeAndLeavesTheCallersTextAlone) {
  std::string text(200, 'x');
  text.replace(150, 5, "total");
  const std::string original = text;
  const std::string masked = MaskTotal(text);
  EXPECT_EQ(text, original);
  ASSERT_EQ(masked.size(), text.size());
  EXPECT_EQ(masked.substr(150, 5), "T@TAL");
}

TEST(MaskTotal, KeepsBytesAfterAnEmbeddedNul) {
  const std::string text("a\0total", 7);
  EXPECT_EQ(MaskTotal(text), std::string("a\0T@TAL", 7));
}

struct Lines final : kx::fiscal::LinePrinter {
  std::vector<std::pair<std::string, std::uint32_t>> printed;
  std::int32_t answer = 0;
  std::int32_t printLine(const char* text, std::uint32_t flags) override {
    printed.emplace_back(text, flags);
    return answer;
  }
};

TEST(RepeatCharLine, PrintsCountCopiesUpTo127) {
  const std::pair<std::int32_t, std::size_t> cases[] = {
      {0, 0}, {1, 1}, {48, 48}, {127, 127}, {128, 127}, {200, 127}, {-5, 0}};
  for (const auto& [count, expected] : cases) {
    Lines lines;
    EXPECT_EQ(kx::fiscal::RepeatCharLine(lines, '-', count, IMP_FIMLINHA), 0);
    ASSERT_EQ(lines.printed.size(), 1u);
    EXPECT_EQ(lines.printed[0].first, std::string(expected, '-')) << count;
    EXPECT_EQ(lines.printed[0].second, std::uint32_t{IMP_FIMLINHA});
  }
}

TEST(RepeatCharLine, AnswersWhatTheLineRoutineAnswers) {
  Lines lines;
  lines.answer = DRVRET_ERRO;
  EXPECT_EQ(kx::fiscal::RepeatCharLine(lines, '=', 10, 0), DRVRET_ERRO);
}

}  // namespace

namespace {

TEST(FoldAccents, MakesCodePage850LettersPlainAndEveryOtherHighByteADash) {
  const std::pair<unsigned, char> cases[] = {
      {0x80, 'C'}, {0x81, 'u'}, {0xA3, 'u'}, {0x82, 'e'}, {0x8A, 'e'}, {0x83, 'a'},
      {0xA0, 'a'}, {0x87, 'c'}, {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'o'},
      {0xA2, 'o'}, {0x99, 'O'}, {0xA1, 'i'}, {0x86, '-'}, {0xC7, '-'}, {0xFF, '-'}};
  for (const auto& [code, plain] : cases) {
    const std::string text{'x', static_cast<char>(code), 'y'};
    EXPECT_EQ(kx::fiscal::FoldAccents(text), std::string({'x', plain, 'y'})) << std::hex << code;
  }
  EXPECT_EQ(kx::fiscal::FoldAccents("plain 7-bit ~"), "plain 7-bit ~");
}

TEST(AlignLine, PlacesTheTextInAFieldOf48Columns) {
  struct Case {
    std::string text;
    std::uint32_t flags;
    std::string printed;
  };
  const Case cases[] = {
      {"abc", 0, "abc"},
      {"abc", IMP_DIREITA, std::string(45, ' ') + "abc"},
      {"abcd", IMP_CENTRALIZA, std::string(22, ' ') + "abcd" + std::string(22, ' ')},
      {"abc", IMP_CENTRALIZA, std::string(22, ' ') + "abc" + std::string(23, ' ')},
      {std::string(60, 'x'), IMP_DIREITA, std::string(48, 'x')},
      {std::string(60, 'x'), 0, std::string(60, 'x')},
      {"", IMP_CENTRALIZA, std::string(48, ' ')},
  };
  for (const Case& c : cases) {
    Lines lines;
    EXPECT_EQ(kx::fiscal::AlignLine(lines, c.text, c.flags | IMP_FIMLINHA), 0);
    ASSERT_EQ(lines.printed.size(), 1u);
    EXPECT_EQ(lines.printed[0].first, c.printed) << c.text << " " << c.flags;
    EXPECT_EQ(lines.printed[0].second, c.flags | IMP_FIMLINHA);
  }
}

}  // namespace
