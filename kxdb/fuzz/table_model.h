// The reference model the call-sequence fuzzer checks the library against:
// the table's records in number order, each with its deletion mark, and the
// answers its two indexes (unique on COD, equal keys allowed on NUM) give.
// Written from the table's rules, apart from the library's code.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kx::kxdb::fuzz {

// X (mark) 1, COD text 6, NUM numeric text 4, VAL int16, SER int32: 17 bytes.
inline constexpr std::size_t kRecordLength = 17;
inline constexpr std::size_t kCod = 1, kCodWidth = 6, kNum = 7, kNumWidth = 4, kSer = 13;
using Record = std::array<std::uint8_t, kRecordLength>;

// A wrong answer ends the run as a crash would, naming what differed.
[[noreturn]] inline void wrongAnswer(const char* what, int got, int expected) {
  std::fprintf(stderr, "kxdb oracle: %s answered %d, expected %d\n", what, got, expected);
  std::abort();
}
inline void expectAnswer(const char* what, int got, int expected) {
  if (got != expected) wrongAnswer(what, got, expected);
}
inline void expectThat(bool holds, const char* what, int got) {
  if (holds) return;
  std::fprintf(stderr, "kxdb oracle: %s does not hold (answer %d)\n", what, got);
  std::abort();
}

inline std::string codOf(const Record& r) {
  const char* text = reinterpret_cast<const char*>(r.data() + kCod);
  return std::string(text, strnlen(text, kCodWidth));
}

// A numeric text's value; nothing for one that is not all digits.
inline std::optional<long> numOf(const std::uint8_t* text, std::size_t width) {
  long value = 0;
  for (std::size_t i = 0; i < width && text[i] != 0; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}
inline long numOf(const Record& r) { return numOf(r.data() + kNum, kNumWidth).value_or(-1); }

// A numeric text as the table keeps it: leading zeros before another digit
// removed. False when it is not all digits.
inline bool normalizeNum(Record& r) {
  std::uint8_t* text = r.data() + kNum;
  std::size_t n = strnlen(reinterpret_cast<const char*>(text), kNumWidth);
  if (!numOf(text, kNumWidth)) return false;
  std::size_t zeros = 0;
  while (zeros < n && text[zeros] == '0') ++zeros;
  if (zeros > 0 && zeros < n) {
    std::memmove(text, text + zeros, n - zeros);
    std::memset(text + n - zeros, 0, zeros);
  }
  return true;
}

struct Row {
  Record bytes{};
  bool deleted = false;
};

class TableModel {
 public:
  std::vector<Row> rows;

  bool live(std::size_t n) const { return n < rows.size() && !rows[n].deleted; }
  // The live record holding this code, if any.
  std::optional<std::size_t> withCod(const std::string& cod) const {
    for (std::size_t n = 0; n < rows.size(); ++n) {
      if (live(n) && codOf(rows[n].bytes) == cod) return n;
    }
    return std::nullopt;
  }
  // The record with exactly these bytes (every version carries its own
  // serial number, so at most one).
  std::optional<std::size_t> find(const std::uint8_t* bytes) const {
    for (std::size_t n = 0; n < rows.size(); ++n) {
      if (std::memcmp(rows[n].bytes.data(), bytes, kRecordLength) == 0) return n;
    }
    return std::nullopt;
  }
  // The live code nearest past `from` (above it when `up`, else below), or
  // the lowest/highest one without `from`.
  std::optional<std::size_t> nextCod(const std::optional<std::string>& from, bool up,
                                     bool orEqual = false) const {
    std::optional<std::size_t> best;
    for (std::size_t n = 0; n < rows.size(); ++n) {
      if (!live(n)) continue;
      const std::string cod = codOf(rows[n].bytes);
      if (from) {
        const int order = cod.compare(*from);
        if (up ? (order < 0 || (order == 0 && !orEqual)) : (order > 0 || (order == 0 && !orEqual)))
          continue;
      }
      if (!best || (up ? cod < codOf(rows[*best].bytes) : cod > codOf(rows[*best].bytes))) best = n;
    }
    return best;
  }
  // The live NUM values: the lowest one at least `from` (or above it), or the
  // highest at most (or below) it.
  std::optional<long> nextNum(std::optional<long> from, bool up, bool orEqual) const {
    std::optional<long> best;
    for (std::size_t n = 0; n < rows.size(); ++n) {
      if (!live(n)) continue;
      const long v = numOf(rows[n].bytes);
      if (from && (up ? (v < *from || (v == *from && !orEqual))
                      : (v > *from || (v == *from && !orEqual)))) {
        continue;
      }
      if (!best || (up ? v < *best : v > *best)) best = v;
    }
    return best;
  }
};

}  // namespace kx::kxdb::fuzz
