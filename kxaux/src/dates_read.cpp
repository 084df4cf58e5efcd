// Date and time records from digit texts.
#include <cstring>

#include "date_rules.h"
#include "kx/kxaux/dates.h"
#include "number_text.h"

namespace {

constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);

// Fills the record from a checked date, or zeroes it.
std::int32_t storeDate(REGDATA* date, long day, long month, unsigned year) {
  const bool valid = kx::kxaux::validDayAndMonth(day, month);
  if (date != nullptr) {
    date->year = static_cast<std::uint16_t>(valid ? year : 0);
    date->month = static_cast<std::uint8_t>(valid ? month : 0);
    date->day = static_cast<std::uint8_t>(valid ? day : 0);
  }
  return valid ? 1 : 0;
}

}  // namespace

KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaHora(REGHORA* time, const char* text) {
  if (text == nullptr) return 0;
  const long n = kx::kxaux::parseLong(text, kWholeText);
  long hour = 0;
  long minute = 0;
  long second = 0;
  if (std::strlen(text) == 4) {
    hour = n / 100;
    minute = n % 100;
  } else {
    second = n % 100;
    hour = n / 10000;
    minute = n / 100 % 100;
  }
  if (time != nullptr) {
    time->hour = static_cast<std::uint8_t>(hour);
    time->minute = static_cast<std::uint8_t>(minute);
    time->second = static_cast<std::uint8_t>(second);
  }
  return hour <= 24 && minute < 60 ? 1 : 0;
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaData(REGDATA* date, const char* text) {
  const long n = kx::kxaux::parseLong(text, kWholeText);
  const long year = n % 100;
  return storeDate(date, n / 10000 % 100, n / 100 % 100,
                   kx::kxaux::pivotYear(static_cast<unsigned>(year < 0 ? 0 : year)));
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaDataEx(REGDATA* date, const char* text) {
  // Each field is read only as far as the text goes.
  const std::size_t length = kx::kxaux::boundedLength(text, 8);
  auto field = [&](std::size_t offset, std::size_t width) -> long {
    if (offset >= length) return 0;
    return kx::kxaux::parseLong(text + offset, length - offset < width ? length - offset : width);
  };
  const long year = field(4, 4);
  return storeDate(date, field(0, 2), field(2, 2),
                   kx::kxaux::fullYear(static_cast<unsigned>(year < 0 ? 0 : year)));
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaTempo(REGTEMPO* moment, const char* text) {
  char digits[15];
  std::memset(digits, '0', 14);
  digits[14] = '\0';
  const std::size_t length = kx::kxaux::boundedLength(text, 14);
  if (length > 0) std::memcpy(digits, text, length);
  KXAUX_AsciiParaHora(moment != nullptr ? &moment->time : nullptr, digits + 8);
  // Day, month and the year's last two digits: the pivot decides the century.
  const char ddmmyy[7] = {digits[6], digits[7], digits[4], digits[5], digits[2], digits[3], '\0'};
  return KXAUX_AsciiParaData(moment != nullptr ? &moment->date : nullptr, ddmmyy);
}
