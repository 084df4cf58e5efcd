// Ordering of date and time records.
#include <cstring>

#include "kx/kxaux/dates.h"

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaHora(const REGHORA* a, const REGHORA* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->hour != b->hour) return a->hour - b->hour;
  return (a->minute * 256 + a->second) - (b->minute * 256 + b->second);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaData(const REGDATA* a, const REGDATA* b) {
  if (a == nullptr || b == nullptr) return 0;
  if (a->year != b->year) return a->year - b->year;
  return (a->month * 256 + a->day) - (b->month * 256 + b->day);
}

KXAUX_API std::int32_t KXAUX_CALL KXAUX_ComparaTempo(const REGTEMPO* a, const REGTEMPO* b) {
  if (a == nullptr || b == nullptr) return 0;
  char left[15];
  char right[15];
  const int order = std::strcmp(KXAUX_TempoParaAscii(a, left), KXAUX_TempoParaAscii(b, right));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
