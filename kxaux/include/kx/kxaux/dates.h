// The system's date and time records, the current local date and time, and
// their digit texts (ddmmyy, hhmmss, yyyymmddhhmmss) and display texts
// (dd/mm/yy, hh:mm:ss). Two-digit years pivot at 80: 00-79 are 2000-2079,
// 80-99 are 1980-1999.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/api.h"

#pragma pack(push, 1)
struct REGHORA {
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
};
// All zeros means no date.
struct REGDATA {
  std::uint16_t year;  // four digits (a two-digit year still prints as a full year)
  std::uint8_t month;  // 1-12
  std::uint8_t day;    // 1-31
};
struct REGTEMPO {
  REGDATA date;
  REGHORA time;
};
#pragma pack(pop)

static_assert(sizeof(REGHORA) == 3);
static_assert(offsetof(REGHORA, hour) == 0 && offsetof(REGHORA, minute) == 1 &&
              offsetof(REGHORA, second) == 2);
static_assert(sizeof(REGDATA) == 4);
static_assert(offsetof(REGDATA, year) == 0 && offsetof(REGDATA, month) == 2 &&
              offsetof(REGDATA, day) == 3);
static_assert(sizeof(REGTEMPO) == 7);
static_assert(offsetof(REGTEMPO, date) == 0 && offsetof(REGTEMPO, time) == 4);

// The current local time, date, or both (an hour above 23 is stored as 23).
// Each returns its record; a null record is left alone.
KXAUX_API REGHORA* KXAUX_CALL KXAUX_HoraAtual(REGHORA* time);
KXAUX_API REGDATA* KXAUX_CALL KXAUX_DataAtual(REGDATA* date);
KXAUX_API REGTEMPO* KXAUX_CALL KXAUX_TempoAtual(REGTEMPO* moment);

// Writers: each returns `buffer` and writes nothing for a null record or
// buffer. Every field keeps its width (a two-digit field shows the value's
// last two digits, a year its last four), so the sizes below always hold.
KXAUX_API char* KXAUX_CALL KXAUX_HoraParaAscii(const REGHORA* time, char* buffer);  // hhmmss, 7
KXAUX_API char* KXAUX_CALL KXAUX_DataParaAscii(const REGDATA* date, char* buffer);  // ddmmyy, 7
KXAUX_API char* KXAUX_CALL KXAUX_DataParaAsciiEx(const REGDATA* date,
                                                 char* buffer);  // ddmmyyyy, 9
KXAUX_API char* KXAUX_CALL KXAUX_TempoParaAscii(const REGTEMPO* moment,
                                                char* buffer);  // yyyymmddhhmmss, 15
KXAUX_API char* KXAUX_CALL KXAUX_FormataHora(const REGHORA* time, char* buffer);  // hh:mm:ss, 9
// dd/mm/yy (9 bytes); empty when the day or the month is 0.
KXAUX_API char* KXAUX_CALL KXAUX_FormataData(const REGDATA* date, char* buffer);
// dd/mm/yy hh:mm:ss (18 bytes); empty when the day or the month is 0.
KXAUX_API char* KXAUX_CALL KXAUX_FormataTempo(const REGTEMPO* moment, char* buffer);

// Readers: the record may be null (only the check is wanted).
// hhmm or hhmmss; 1 when the hour is at most 24 and the minute below 60. The
// record is filled either way.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaHora(REGHORA* time, const char* text);
// ddmmyy; 1 when the month is 1-12 and the day 1-31, else 0 and a zeroed record.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaData(REGDATA* date, const char* text);
// ddmmyyyy; as KXAUX_AsciiParaData.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaDataEx(REGDATA* date, const char* text);
// yyyymmddhhmmss (a shorter text counts as padded with '0'); the date's check.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_AsciiParaTempo(REGTEMPO* moment, const char* text);

// Negative when a is earlier, 0 when equal (or either is null), positive
// when later; only the sign means anything.
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaHora(const REGHORA* a, const REGHORA* b);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaData(const REGDATA* a, const REGDATA* b);
KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaTempo(const REGTEMPO* a, const REGTEMPO* b);
