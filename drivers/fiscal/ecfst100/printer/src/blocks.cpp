/*
 * Cuts fields out of a printer's data block and turns them into text, numbers, amounts, dates and
 * times; the second half goes the other way and writes request parameters. All the readers go
 * through TextAt, which keeps them inside the block, so a short answer gives empty or partial text
 * instead of an exception. None of them reports a bad field: the result is simply a zero or an odd
 * value. Nothing is kept between calls.
 */
#include "kx/ecfst100/blocks.h"
#include <algorithm>

#include <cstdio>
#include <cstdlib>

#include "kx/kxaux/numbers.h"

namespace kx::ecfst100 {
namespace {

constexpr std::size_t kTextMax = 300;

// A damaged answer can carry a run of digits longer than any date or time
// part: past this the value is wrong anyway, and it must not overflow.
constexpr int kPartCeiling = 99999;

// Reads one number and steps over the separator after it. Another character stops it for good:
// "1x/03" gives 1, then 0 and 0.
int Part(std::string_view text, std::size_t* at, char separator) {
  int v = 0;
  while (*at < text.size() && text[*at] == ' ') ++*at;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
    // The cap keeps the next step at 999999 at most, well within an int.
    v = std::min(v * 10 + (text[*at] - '0'), kPartCeiling);
    ++*at;
  }
  if (*at < text.size() && text[*at] == separator) ++*at;
  return v;
}

}  // namespace

std::string TextAt(std::string_view block, std::size_t offset, std::size_t count) {
  if (count > kTextMax) count = kTextMax;
  // substr throws for an offset past the end; a count past the end it merely shortens.
  if (offset >= block.size()) return {};
  return std::string(block.substr(offset, count));
}

std::string TrimmedAt(std::string_view block, std::size_t offset, std::size_t count) {
  std::string t = TextAt(block, offset, count);
  const std::size_t first = t.find_first_not_of(' ');
  // All blanks, or nothing there: `last` would have no position either.
  if (first == std::string::npos) return {};
  const std::size_t last = t.find_last_not_of(' ');
  return t.substr(first, last - first + 1);
}

double AmountAt(std::string_view block, std::size_t offset, std::size_t count) {
  const std::string t = TextAt(block, offset, count);
  return KXAUX_StrZeroParaDouble(t.c_str(), static_cast<std::int32_t>(t.size()), 2);
}

std::uint32_t NumberAt(std::string_view block, std::size_t offset, std::size_t count) {
  const std::string t = TextAt(block, offset, count);
  const std::int32_t v = KXAUX_StrZeroParaLong(t.c_str(), static_cast<std::int32_t>(t.size()));
  // A negative value would otherwise wrap, -1 becoming 4294967295.
  return v > 0 ? static_cast<std::uint32_t>(v) : 0;
}

REGDATA DateAt(std::string_view block, std::size_t offset, std::size_t count) {
  const std::string t = TrimmedAt(block, offset, count);
  REGDATA date{};
  // "05/03/26" has eight characters too, so the length alone does not tell the forms apart.
  if (t.size() == 8 && t.find('/') == std::string::npos) {
    KXAUX_AsciiParaDataEx(&date, t.c_str());
    return date;
  }
  std::size_t at = 0;
  const int day = Part(t, &at, '/');
  const int month = Part(t, &at, '/');
  int year = Part(t, &at, '/');
  // An empty field also passes here and comes out as day 0, month 0, year 2000.
  if (year < 100) year += 2000;
  date.day = static_cast<std::uint8_t>(day);
  date.month = static_cast<std::uint8_t>(month);
  date.year = static_cast<std::uint16_t>(year);
  return date;
}

REGHORA TimeAt(std::string_view block, std::size_t offset, std::size_t count, bool* daylight) {
  std::string t = TrimmedAt(block, offset, count);
  bool summer = false;
  // Taken off before parsing, so that only the time itself is left: "10:20:30V" gives "10:20:30".
  if (!t.empty() && (t.back() == 'V' || t.back() == 'v')) {
    summer = true;
    t.pop_back();
  }
  // Written when false as well, so the caller's old value never survives.
  if (daylight != nullptr) *daylight = summer;
  REGHORA time{};
  if (t.find(':') == std::string::npos) {
    KXAUX_AsciiParaHora(&time, t.c_str());
    return time;
  }
  std::size_t at = 0;
  time.hour = static_cast<std::uint8_t>(Part(t, &at, ':'));
  time.minute = static_cast<std::uint8_t>(Part(t, &at, ':'));
  time.second = static_cast<std::uint8_t>(Part(t, &at, ':'));
  return time;
}

std::string Amount(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*lf", decimals, value);
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '.') *c = ',';
  }
  return text;
}

std::string TaxRate(char letter, double percent) {
  char text[64];
  std::snprintf(text, sizeof text, "%c%.2lf%%", letter, percent);
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '.') *c = ',';
  }
  return text;
}

std::string DateParam(unsigned day, unsigned month, unsigned year) {
  char text[32];
  // The widths are minimums: a year of 26 would print as "0026", so the caller passes all four
  // digits.
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", day, month, year);
  return text;
}

std::string Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '|' || c == '\x02' || c == '\x03') c = ' ';
  }
  return out;
}

void AddParam(std::string& params, std::string_view value) {
  // An empty first value leaves no trace: the next one is then added without a '|'.
  if (!params.empty()) params.push_back('|');
  params.append(value);
}

}  // namespace kx::ecfst100
