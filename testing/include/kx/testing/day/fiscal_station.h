// The fiscal printer of the checkout day: a fiscal driver module opened as
// the front-end opens it (class "ImpressoraDeCupom"), its answers turned
// into step outcomes with the driver's error text when they are not 0.
#pragma once
#include <cstdint>
#include <string>

#include "kx/driverproc.h"
#include "kx/testing/day/steps.h"
#include "kx/testing/module_host.h"

namespace kx::testing::day {

class FiscalStation {
 public:
  explicit FiscalStation(const std::string& modulePath) : host_(modulePath) {}
  // DM_CLOSE, DM_FREE when it was opened.
  ~FiscalStation() {
    if (started_) host_.finish();
  }
  FiscalStation(const FiscalStation&) = delete;
  FiscalStation& operator=(const FiscalStation&) = delete;

  // DM_LOAD and DM_OPEN.
  Outcome start();
  // One message; passes when it answers 0.
  Outcome send(std::uint32_t message, DRVPARAM p1 = 0, DRVPARAM p2 = 0);
  // DrvFISCAL_Estado: a state, never a failure; passes when it is `expected`.
  Outcome state(std::int32_t expected);
  // DrvFISCAL_LeRegistrador of a value register (TIPOREG_*); false when the
  // driver refused, with the outcome in `why`.
  bool readRegister(std::int32_t type, double* value, Outcome* why);
  // DrvFISCAL_Gaveta: the drivers answer the drawer's sensor, "1" while the
  // drawer stands open; passes when it reads open.
  Outcome drawerOpen();
  std::string errorText();

 private:
  ModuleHost host_;
  bool started_ = false;
};

// The name of a DrvFISCAL_Estado answer ("TERMINAL_ABERTO" ...).
std::string terminalStateName(std::int32_t state);

}  // namespace kx::testing::day
