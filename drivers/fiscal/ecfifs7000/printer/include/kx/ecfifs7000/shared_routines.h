// Routines every driver of the "ESC ." family shares: they reach the
// driver's printer through its exchange and command layer, whose tables
// say where this printer keeps its fields.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/protocol.h"
#include "kx/fiscal/printer_buttons.h"

namespace kx::ecfifs7000 {

// The clock dialog's printer: the time of the full status and command 36.
class LayoutClock final : public fiscal::ClockPrinter {
 public:
  LayoutClock(Protocol& protocol, CommandLayer& layer) : protocol_(protocol), layer_(layer) {}
  std::optional<bool> showClock(platform::DialogWindow& dialog) override;
  bool setDaylight(bool on) override;

 private:
  Protocol& protocol_;
  CommandLayer& layer_;
};

// The fiscal memory reading (command 16) between two dates AAAAMMDD; none
// given: the whole memory. DRVRET_PARAMETRO for a date too short.
std::int32_t FiscalMemoryReading(Protocol& protocol, const char* start, const char* end);

}  // namespace kx::ecfifs7000
