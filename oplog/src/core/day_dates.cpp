#include "day_dates.h"

namespace kx::oplog {
namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::uint16_t kFirstYear = 1980;

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

}  // namespace

REGDATA today() {
  REGDATA d{};
  KXAUX_DataAtual(&d);
  return d;
}

int compareDates(const REGDATA& a, const REGDATA& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  return 0;
}

std::optional<REGDATA> daysBefore(const REGDATA& d, std::uint32_t days) {
  if (d.month < 1 || d.month > 12 || d.day < 1) return std::nullopt;
  // Days since the start of year 0 of the 365-day year, computed at once:
  // a count of days is a 32-bit number, far more than a walk could take.
  std::int64_t ordinal = std::int64_t{d.year} * 365 + d.day - 1;
  for (int m = 0; m < d.month - 1; ++m) ordinal += kMonthDays[m];
  ordinal -= days;
  if (ordinal < std::int64_t{kFirstYear} * 365) return std::nullopt;
  REGDATA back{};
  back.year = static_cast<std::uint16_t>(ordinal / 365);
  int rest = static_cast<int>(ordinal % 365);
  int month = 0;
  while (rest >= kMonthDays[month]) rest -= kMonthDays[month++];
  back.month = static_cast<std::uint8_t>(month + 1);
  back.day = static_cast<std::uint8_t>(rest + 1);
  return back;
}

std::optional<REGDATA> dateOfDayFileName(std::string_view name) {
  if (name.size() < 6) return std::nullopt;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = digit(name[i]);
    if (v[i] < 0) return std::nullopt;
  }
  const int yy = v[0] * 10 + v[1];
  const int month = v[2] * 10 + v[3];
  const int day = v[4] * 10 + v[5];
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  REGDATA d{};
  d.year = static_cast<std::uint16_t>(yy < 80 ? 2000 + yy : 1900 + yy);
  d.month = static_cast<std::uint8_t>(month);
  d.day = static_cast<std::uint8_t>(day);
  return d;
}

}  // namespace kx::oplog
