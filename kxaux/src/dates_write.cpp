// Date and time records as digit and display texts. Every field is written
// with its fixed width, whatever a record holds, so no text outgrows the
// buffer its caller sized for it.
#include "date_rules.h"
#include "kx/kxaux/dates.h"

namespace {

char* put2(char* out, unsigned value) {
  value %= 100;
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

char* put4(char* out, unsigned value) {
  value %= 10000;
  out = put2(out, value / 100);
  return put2(out, value % 100);
}

char* putTime(char* out, const REGHORA& t, char separator) {
  out = put2(out, t.hour);
  if (separator != '\0') *out++ = separator;
  out = put2(out, t.minute);
  if (separator != '\0') *out++ = separator;
  return put2(out, t.second);
}

char* putDisplayDate(char* out, const REGDATA& d) {
  out = put2(out, d.day);
  *out++ = '/';
  out = put2(out, d.month);
  *out++ = '/';
  return put2(out, d.year);
}

bool hasDate(const REGDATA& d) { return d.day != 0 && d.month != 0; }

}  // namespace

KXAUX_API char* KXAUX_CALL KXAUX_HoraParaAscii(const REGHORA* time, char* buffer) {
  if (time == nullptr || buffer == nullptr) return buffer;
  *putTime(buffer, *time, '\0') = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_DataParaAscii(const REGDATA* date, char* buffer) {
  if (date == nullptr || buffer == nullptr) return buffer;
  char* out = put2(buffer, date->day);
  out = put2(out, date->month);
  *put2(out, date->year) = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_DataParaAsciiEx(const REGDATA* date, char* buffer) {
  if (date == nullptr || buffer == nullptr) return buffer;
  char* out = put2(buffer, date->day);
  out = put2(out, date->month);
  *put4(out, kx::kxaux::fullYear(date->year)) = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_TempoParaAscii(const REGTEMPO* moment, char* buffer) {
  if (moment == nullptr || buffer == nullptr) return buffer;
  char* out = put4(buffer, kx::kxaux::fullYear(moment->date.year));
  out = put2(out, moment->date.month);
  out = put2(out, moment->date.day);
  *putTime(out, moment->time, '\0') = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_FormataHora(const REGHORA* time, char* buffer) {
  if (time == nullptr || buffer == nullptr) return buffer;
  *putTime(buffer, *time, ':') = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_FormataData(const REGDATA* date, char* buffer) {
  if (date == nullptr || buffer == nullptr) return buffer;
  *(hasDate(*date) ? putDisplayDate(buffer, *date) : buffer) = '\0';
  return buffer;
}

KXAUX_API char* KXAUX_CALL KXAUX_FormataTempo(const REGTEMPO* moment, char* buffer) {
  if (moment == nullptr || buffer == nullptr) return buffer;
  char* out = buffer;
  if (hasDate(moment->date)) {
    out = putDisplayDate(out, moment->date);
    *out++ = ' ';
    out = putTime(out, moment->time, ':');
  }
  *out = '\0';
  return buffer;
}
