// The checkout scale of the checkout day: a scale driver module opened as
// the front-end opens it (class "BalancaDeCaixa"), enabled, and polled
// until the load on the plate settles; the weight it settles on is what the
// day sells of a product sold by weight.
#pragma once
#include <cstdint>
#include <string>

#include "kx/testing/day/steps.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {

class ScaleStation {
 public:
  explicit ScaleStation(const std::string& modulePath) : host_(modulePath) {}
  // Disables and closes the scale when still open, then DM_CLOSE, DM_FREE.
  ~ScaleStation();
  ScaleStation(const ScaleStation&) = delete;
  ScaleStation& operator=(const ScaleStation&) = delete;

  // DM_LOAD, DM_OPEN, DrvBALANCA_Abre and DrvBALANCA_Habilita.
  Outcome start();
  // DrvBALANCA_LePeso every `pollMs` until it answers PESO_ESTAVEL, at most
  // `polls` times. Passes with the weight in kilograms in `kilograms`; the
  // details are the answers that changed on the way.
  Outcome weigh(double* kilograms, int polls = 100, std::uint32_t pollMs = 100);
  // DrvBALANCA_Habilita off, DrvBALANCA_Fecha.
  Outcome stop();

 private:
  ModuleHost host_;
  bool started_ = false;
  bool open_ = false;
};

}  // namespace kx::testing::day
