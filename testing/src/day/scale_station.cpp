/*
 * Starts the checkout scale's module, polls it until the weight is stable and shuts it down again.
 * start() opens and enables the scale, which weigh() relies on, and stop() reverses that. started_
 * and open_ tell the destructor what is still to be undone.
 */
#include "kx/testing/day/scale_station.h"

#include <cmath>

#include "kx/peripherals/balanca.h"
#include "kx/platform/clock.h"

namespace kx::testing::day {

ScaleStation::~ScaleStation() {
  if (open_) stop();
  if (started_) host_.finish();
}

Outcome ScaleStation::start() {
  if (!host_.loaded()) return Outcome::failed(host_.error());
  if (!host_.start("BalancaDeCaixa"))
    return Outcome::failed("DM_LOAD/DM_OPEN BalancaDeCaixa refused");
  started_ = true;
  if (const std::int32_t answer = host_.send(DrvBALANCA_Abre); answer != 0) {
    return Outcome::failed("DrvBALANCA_Abre answered " + std::to_string(answer));
  }
  open_ = true;
  host_.send(DrvBALANCA_Habilita, 1);
  return Outcome::passed("abre 0, habilita");
}

Outcome ScaleStation::weigh(double* kilograms, int polls, std::uint32_t pollMs) {
  Outcome outcome;
  // Start values outside the normal readings, so that the first poll differs from them and gets
  // its detail line.
  std::int32_t lastStatus = -100;
  double lastGrams = -1;
  for (int i = 0; i < polls; ++i) {
    platform::sleepMs(pollMs);
    double grams = 0;
    const std::int32_t status = host_.send(DrvBALANCA_LePeso, param(&grams));
    // Only changes are noted: with the same status, readings of 0, 0 and 500 g give two lines, not
    // three.
    if (status != lastStatus || grams != lastGrams) {
      outcome.detail("lepeso " + std::to_string(status) + ", " +
                     std::to_string(std::lround(grams)) + " g");
      lastStatus = status;
      lastGrams = grams;
    }
    // The caller's weight is written only here, in kilograms: 1250 g is stored as 1.25. After a
    // failure it keeps its old value.
    if (status == PESO_ESTAVEL) {
      *kilograms = grams / 1000;
      outcome.answer = "0; stable at " + std::to_string(std::lround(grams)) + " g after " +
                       std::to_string(i + 1) + " polls";
      return outcome;
    }
  }
  Outcome failed = Outcome::failed("no stable weight in " + std::to_string(polls) + " polls");
  // The readings seen so far go along with the failure, to show whether the weight moved or
  // nothing came at all.
  failed.details = outcome.details;
  return failed;
}

Outcome ScaleStation::stop() {
  // Cleared first, so the destructor does not repeat the stop when Fecha is refused.
  open_ = false;
  host_.send(DrvBALANCA_Habilita, 0);
  if (const std::int32_t answer = host_.send(DrvBALANCA_Fecha); answer != 0) {
    return Outcome::failed("DrvBALANCA_Fecha answered " + std::to_string(answer));
  }
  return Outcome::passed("habilita off, fecha 0");
}

}  // namespace kx::testing::day
