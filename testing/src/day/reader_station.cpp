/*
 * Starts a reader module, polls it for one code and shuts it down again. start() must pass before
 * read() is of use, because it opens and enables the reader. started_ and open_ record how far
 * that got, and the destructor undoes just that much.
 */
#include "kx/testing/day/reader_station.h"

#include "kx/peripherals/leitora.h"
#include "kx/platform/clock.h"

namespace kx::testing::day {

// stop() closes the reader but leaves the module running, so finish() is needed here even after an
// explicit stop().
ReaderStation::~ReaderStation() {
  if (open_) stop();
  if (started_) host_.finish();
}

Outcome ReaderStation::start() {
  if (!host_.loaded()) return Outcome::failed(host_.error());
  if (!host_.start(classKey_.c_str())) {
    return Outcome::failed("DM_LOAD/DM_OPEN " + classKey_ + " refused");
  }
  started_ = true;
  if (const std::int32_t answer = host_.send(DrvLEITORA_Abre); answer != 0) {
    return Outcome::failed("DrvLEITORA_Abre answered " + std::to_string(answer));
  }
  open_ = true;
  host_.send(DrvLEITORA_Habilita, 1);
  return Outcome::passed("abre 0, habilita");
}

Outcome ReaderStation::read(std::string* code, int polls, std::uint32_t pollMs) {
  for (int i = 0; i < polls; ++i) {
    char text[200] = {};
    const std::int32_t length = host_.send(DrvLEITORA_LeCodigo, sizeof text - 1, param(text));
    // An answer from 0 up is the length of a code and ends the polling.
    if (length >= 0) {
      *code = text;
      return Outcome::passed("lecodigo " + std::to_string(length) + " \"" + *code + "\" after " +
                             std::to_string(i + 1) + " polls");
    }
    // Only LEITORA_SEMDADOS means try again; another negative answer ends the read at once. The
    // pause comes after an empty poll, so a code already waiting is returned without delay.
    if (length != LEITORA_SEMDADOS) {
      return Outcome::failed("DrvLEITORA_LeCodigo answered " + std::to_string(length));
    }
    platform::sleepMs(pollMs);
  }
  return Outcome::failed("no code read in " + std::to_string(polls) + " polls");
}

Outcome ReaderStation::stop() {
  // Cleared before the messages go out, so a refused Fecha does not make the destructor stop the
  // reader a second time.
  open_ = false;
  host_.send(DrvLEITORA_Habilita, 0);
  if (const std::int32_t answer = host_.send(DrvLEITORA_Fecha); answer != 0) {
    return Outcome::failed("DrvLEITORA_Fecha answered " + std::to_string(answer));
  }
  return Outcome::passed("habilita off, fecha 0");
}

}  // namespace kx::testing::day
