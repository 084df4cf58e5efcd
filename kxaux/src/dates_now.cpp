// The current local date and time, from the platform's clock.
#include "kx/kxaux/dates.h"
#include "kx/platform/clock.h"

namespace {

void fillTime(REGHORA* time, const kx::platform::CalendarTime& now) {
  // The record keeps a valid hour whatever the clock says.
  time->hour = static_cast<std::uint8_t>(now.hour > 23 ? 23 : now.hour);
  time->minute = static_cast<std::uint8_t>(now.minute);
  time->second = static_cast<std::uint8_t>(now.second);
}

void fillDate(REGDATA* date, const kx::platform::CalendarTime& now) {
  date->year = now.year;
  date->month = static_cast<std::uint8_t>(now.month);
  date->day = static_cast<std::uint8_t>(now.day);
}

}  // namespace

KXAUX_API REGHORA* KXAUX_CALL KXAUX_HoraAtual(REGHORA* time) {
  if (time != nullptr) fillTime(time, kx::platform::localTime());
  return time;
}

KXAUX_API REGDATA* KXAUX_CALL KXAUX_DataAtual(REGDATA* date) {
  if (date != nullptr) fillDate(date, kx::platform::localTime());
  return date;
}

KXAUX_API REGTEMPO* KXAUX_CALL KXAUX_TempoAtual(REGTEMPO* moment) {
  if (moment != nullptr) {
    // One reading for both parts, so they cannot straddle midnight.
    const kx::platform::CalendarTime now = kx::platform::localTime();
    fillTime(&moment->time, now);
    fillDate(&moment->date, now);
  }
  return moment;
}
