// A Daruma driver (FS-345, FS-600): the frame with the settings and the day
// state both printers keep alike.
#pragma once
#include <cstdint>

#include "kx/daruma/shared.h"
#include "kx/fiscal/driver.h"

namespace kx::daruma {

class DarumaDriver : public fiscal::FiscalDriver {
 public:
  using FiscalDriver::FiscalDriver;

 protected:
  void writeOwnSettings(const fiscal::ProfileSection& s) override;
  void readOwnDayState(const fiscal::ProfileSection& s) override;
  // Writes TerminalAberto `open` with the day's counters and grand total.
  bool saveDay(bool open);

  Settings settings_;

  // Day state.
  std::uint32_t nOrdemInicial_ = 0;
  std::uint32_t nReducoes_ = 0;
  double gtInicial_ = 0;
};

}  // namespace kx::daruma
