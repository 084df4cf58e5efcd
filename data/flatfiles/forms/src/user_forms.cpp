#include "kx/data/user_forms.h"

#include <cstdio>
#include <cstring>

namespace kx::data::userforms {
namespace {

constexpr char kScrambleKey[] = "KVXPDV2MKO";  // 10 characters
constexpr int kPrintableFirst = 0x20;
constexpr int kPrintableCount = 95;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isPrintable(unsigned char c) {
  return c >= kPrintableFirst && c < kPrintableFirst + kPrintableCount;
}

int keyStep(int i) { return static_cast<unsigned char>(kScrambleKey[i % 10]) % kPrintableCount; }

std::string codeText(const char* line) {
  int skip = 0;
  while (skip < 8 && (line[skip] == '0' || line[skip] == ' ')) ++skip;
  int end = 8;
  while (end > skip && line[end - 1] == '\0') --end;
  return std::string(line + skip, static_cast<std::size_t>(end - skip));
}

}  // namespace

long long hexField(const char* text, int width) {
  long long value = 0;
  for (int i = 0; i < width; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

std::uint16_t checkValue(const char* guarded) {
  std::uint16_t crc = 0xFFFF;
  for (int i = 0; i < kGuardedLength; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(guarded[i]) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

int decimalCheck(const char* guarded) {
  long sum = 0;
  for (int i = 0; i < kGuardedLength; ++i) sum += static_cast<unsigned char>(guarded[i]) * (i + 1);
  return static_cast<int>(sum % 10000);
}

std::uint32_t passwordHash(const char* code, const char* password) {
  std::uint32_t hash = 2166136261u;
  auto mix = [&hash](const char* text) {
    for (; *text != '\0'; ++text) {
      hash ^= static_cast<unsigned char>(*text);
      hash *= 16777619u;
    }
  };
  mix(code != nullptr ? code : "");
  hash ^= 0x1Fu;
  hash *= 16777619u;
  mix(password != nullptr ? password : "");
  return hash;
}

void scramble(char* guarded) {
  for (int i = 0; i < kGuardedLength; ++i) {
    const auto c = static_cast<unsigned char>(guarded[i]);
    if (!isPrintable(c)) continue;
    guarded[i] =
        static_cast<char>(kPrintableFirst + (c - kPrintableFirst + keyStep(i)) % kPrintableCount);
  }
}

void unscramble(char* guarded) {
  for (int i = 0; i < kGuardedLength; ++i) {
    const auto c = static_cast<unsigned char>(guarded[i]);
    if (!isPrintable(c)) continue;
    guarded[i] = static_cast<char>(
        kPrintableFirst + (c - kPrintableFirst - keyStep(i) + kPrintableCount) % kPrintableCount);
  }
}

void shiftPassword(char* field) {
  for (int i = 0; i < kPasswordLength && field[i] != ' ' && field[i] != '\0'; ++i) {
    field[i] = static_cast<char>(field[i] + i + 1);
  }
}

void unshiftPassword(char* field) {
  for (int i = 0; i < kPasswordLength && field[i] != ' ' && field[i] != '\0'; ++i) {
    field[i] = static_cast<char>(field[i] - i - 1);
  }
}

bool decode(Form form, const char* stored, char* clear) {
  std::memcpy(clear, stored, kLineLength);
  clear[kLineLength] = '\0';
  switch (form) {
    case Form::kUsuj: {
      const long long check = hexField(clear + kCheckAt, 4);
      return check > 0 && check == checkValue(clear + kGuardedFrom);
    }
    case Form::kUsub: {
      unscramble(clear + kGuardedFrom);
      long check = 0;
      for (int i = 0; i < 4; ++i) {
        const char c = clear[kCheckAt + i];
        if (c < '0' || c > '9') return false;
        check = check * 10 + (c - '0');
      }
      return check == decimalCheck(clear + kGuardedFrom);
    }
    case Form::kUsuf:
      unshiftPassword(clear + kPasswordAt);
      return true;
  }
  return false;
}

std::string encode(Form form, std::string line) {
  line.resize(kLineLength, ' ');
  char check[16];
  switch (form) {
    case Form::kUsuj: {
      std::string password = line.substr(kPasswordAt, kPasswordLength);
      while (!password.empty() && password.back() == ' ') password.pop_back();
      std::snprintf(
          check, sizeof check, "%08X",
          static_cast<unsigned>(passwordHash(codeText(line.data()).c_str(), password.c_str())));
      line.replace(kPasswordAt, kPasswordLength, check);
      std::snprintf(check, sizeof check, "%04X", checkValue(line.data() + kGuardedFrom));
      line.replace(kCheckAt, 4, check);
      break;
    }
    case Form::kUsub:
      std::snprintf(check, sizeof check, "%04d", decimalCheck(line.data() + kGuardedFrom));
      line.replace(kCheckAt, 4, check);
      scramble(line.data() + kGuardedFrom);
      break;
    case Form::kUsuf:
      shiftPassword(line.data() + kPasswordAt);
      break;
  }
  return line;
}

}  // namespace kx::data::userforms
