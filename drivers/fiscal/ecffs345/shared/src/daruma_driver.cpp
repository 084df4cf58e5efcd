/*
 * Carries the shared settings and the day's opening figures between the driver's members and its
 * profile section; the open flag is written here but not copied back.
 */
#include "kx/daruma/daruma_driver.h"

namespace kx::daruma {

void DarumaDriver::writeOwnSettings(const fiscal::ProfileSection& s) {
  WriteSettings(s, settings_);
}

void DarumaDriver::readOwnDayState(const fiscal::ProfileSection& s) {
  const DayState day = ReadDayState(s);
  nOrdemInicial_ = day.nOrdemInicial;
  nReducoes_ = day.nReducoes;
  gtInicial_ = day.gtInicial;
}

bool DarumaDriver::saveDay(bool open) {
  return writeDayState(open, DayKeys({open, gtInicial_, nOrdemInicial_, nReducoes_}));
}

}  // namespace kx::daruma
