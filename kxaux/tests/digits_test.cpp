// Check digits, bar codes, CPF and CNPJ, through kxaux32's exports.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "kx/kxaux.h"

namespace {

constexpr const char* kEan13 = "7891000315507";
constexpr const char* kEan8 = "96385074";
constexpr const char* kUpcA = "036000291452";
constexpr const char* kCnpj = "11222333000181";
constexpr const char* kCpf = "52998224725";

struct ValidCase {
  const char* text;
  std::int32_t type;
  std::int32_t expected;
};

TEST(CodigoValido, ChecksEachType) {
  const ValidCase cases[] = {
      {"", 0, 1},
      {"anything", 0, 1},
      {"", 1, 0},
      {"5", 3, 0},  // too short to carry a digit
      {"1230", 1, 1},
      {"1231", 1, 0},
      {"1236", 2, 1},
      {"1235", 2, 0},
      {kEan13, 3, 1},
      {kEan13, 4, 1},
      {"7891000315508", 3, 0},
      {kEan8, 3, 1},
      {kEan8, 4, 1},
      {kUpcA, 3, 1},
      {kUpcA, 4, 0},  // EAN-8 and EAN-13 only
      {kCnpj, 5, 1},
      {"11222333000182", 5, 0},
      {"11.222.333/0001-81", 5, 0},  // not only digits
      {"00123456700043", 5, 1},
      {"123456700043", 5, 1},     // left-padded to 14
      {"23456700043", 5, 0},      // shorter than 12
      {"123456700043000", 5, 0},  // longer than 14
      {kCpf, 6, 1},
      {"52998224726", 6, 0},
      {"529.982.247-25", 6, 0},
      {"1234567890", 6, 1},
      {"123456797", 6, 1},  // left-padded to 11
      {"12345601", 6, 1},
      {"2345601", 6, 0},      // 8 digits at least
      {"00000000000", 6, 1},  // only the check-digit rule is applied
      {kCpf, 7, 0},
      {kCpf, -1, 0},
  };
  for (const ValidCase& c : cases) {
    EXPECT_EQ(KXAUX_CodigoValido(c.text, c.type), c.expected) << c.text << " type " << c.type;
  }
  EXPECT_EQ(KXAUX_CodigoValido(nullptr, 3), 0);
}

TEST(CalculaDigito, ComputesTheDigitOfTheWholeText) {
  const ValidCase cases[] = {
      {"123", 1, 0},  // 6 + 2 + 2 = 10
      {"123", 2, 6},  // 6 + 6 + 4 = 16, r = 5
      {"789100031550", 3, 7},
      {"789100031550", 4, 7},
      {"9638507", 4, 4},
      {"03600029145", 3, 2},
      {"03600029145", 4, 0},  // 11 characters: no EAN-8/13
      {"", 1, 0},
      {"123", 0, -48},
      {"123", 5, -48},
      {"123", 9, -48},
      {"0", 2, 0},  // r = 0
      {"5", 2, 1},  // r = 10
      {"123456789012", 2, 3},
      // Characters that are not digits still count (their code minus '0').
      {"-", 1, 6},
      {"A", 3, 9},
  };
  for (const ValidCase& c : cases) {
    EXPECT_EQ(KXAUX_CalculaDigito(c.text, c.type), c.expected) << c.text << " type " << c.type;
  }
}

TEST(CalculaDigito, StaysADigitForAnyText) {
  std::array<char, 3> text{};
  for (int c = 1; c < 256; ++c) {
    text[0] = static_cast<char>(c);
    text[1] = '7';
    for (std::int32_t type = 1; type <= 3; ++type) {
      const std::int32_t digit = KXAUX_CalculaDigito(text.data(), type);
      EXPECT_GE(digit, 0) << c << " type " << type;
      EXPECT_LE(digit, 9) << c << " type " << type;
    }
  }
}

TEST(ColocaDigito, AppendsTheDigitInPlace) {
  char ean[16] = "789100031550";
  EXPECT_EQ(KXAUX_ColocaDigito(ean, 4), ean);
  EXPECT_STREQ(ean, kEan13);

  char eleven[16] = "03600029145";
  EXPECT_EQ(KXAUX_ColocaDigito(eleven, 4), nullptr);
  EXPECT_STREQ(eleven, "03600029145");
  EXPECT_EQ(KXAUX_ColocaDigito(eleven, 3), eleven);
  EXPECT_STREQ(eleven, kUpcA);

  char code[8] = "123";
  EXPECT_STREQ(KXAUX_ColocaDigito(code, 2), "1236");
  char none[8] = "123";
  EXPECT_EQ(KXAUX_ColocaDigito(none, 0), none);
  EXPECT_STREQ(none, "123");
  EXPECT_EQ(KXAUX_ColocaDigito(none, 5), none);  // validation-only types add nothing
  EXPECT_STREQ(none, "123");
  char empty[4] = "";
  EXPECT_EQ(KXAUX_ColocaDigito(empty, 1), nullptr);
  EXPECT_EQ(KXAUX_ColocaDigito(empty, 0), empty);
}

// Digits worked out by hand from each rule's weights.
TEST(ColocaDigito, AppendsTheDigitOfEachRule) {
  const struct {
    const char* body;
    std::int32_t type;
    const char* completed;
  } cases[] = {
      // mod 10, weights 2, 1, ... summed as products: 9876543 gives 66.
      {"1", 1, "18"},
      {"42", 1, "422"},
      {"123", 1, "1230"},
      {"9876543", 1, "98765434"},
      {"00000", 1, "000000"},
      // mod 11, weights 2 to 9: 9876543 gives 238, remainder 7.
      {"1", 2, "19"},
      {"42", 2, "426"},
      {"123", 2, "1236"},
      {"9876543", 2, "98765434"},
      {"00000", 2, "000000"},
      // EAN/UPC, weights 3, 1: 9876543 gives 90.
      {"1", 3, "17"},
      {"42", 3, "420"},
      {"9876543", 3, "98765430"},
      {"789100031550", 3, kEan13},
      {"00000", 3, "000000"},
  };
  for (const auto& c : cases) {
    char text[32];
    std::strcpy(text, c.body);
    EXPECT_EQ(KXAUX_ColocaDigito(text, c.type), text) << c.body << " type " << c.type;
    EXPECT_STREQ(text, c.completed) << c.body << " type " << c.type;
  }
}

struct DocumentCase {
  const char* text;
  std::int32_t result;
  const char* output;
};

TEST(FormataCPFCNPJ, MasksValidNumbersAndCopiesTheRest) {
  const DocumentCase cases[] = {
      {kCnpj, 5, "11.222.333/0001-81"},
      {"123456700043", 5, "00.123.456/7000-43"},
      {kCpf, 6, "529.982.247-25"},
      {"1234567890", 6, "012.345.678-90"},  // one leading zero dropped
      {"12345601", 6, "000.123.456-01"},
      {"4567", 0, "4567"},
      {"52998224726", 0, "52998224726"},
      {"529.982.247-25", 0, "529.982.247-25"},
      {"", 0, ""},
  };
  for (const DocumentCase& c : cases) {
    char out[19];
    std::memset(out, '#', sizeof(out));
    EXPECT_EQ(KXAUX_FormataCPFCNPJ(out, c.text), c.result) << c.text;
    EXPECT_STREQ(out, c.output) << c.text;
    char older[19];
    EXPECT_EQ(KXAUX_FormataCPFCGC(older, c.text), c.result) << c.text;
    EXPECT_STREQ(older, c.output) << c.text;
  }
  EXPECT_EQ(KXAUX_FormataCPFCNPJ(nullptr, kCpf), 0);
  char out[19];
  EXPECT_EQ(KXAUX_FormataCPFCNPJ(out, nullptr), 0);
  EXPECT_STREQ(out, "");
}

TEST(FormataCPFCNPJ, ALongTextThatIsNeitherStaysWithinNineteenBytes) {
  std::array<char, 40> area;
  area.fill('#');
  const char* text = "Consumidor sem documento informado";
  EXPECT_EQ(KXAUX_FormataCPFCNPJ(area.data(), text), 0);
  EXPECT_EQ(std::string(area.data()), std::string(text, 18));
  for (std::size_t i = 19; i < area.size(); ++i) EXPECT_EQ(area[i], '#') << i;
}

}  // namespace
