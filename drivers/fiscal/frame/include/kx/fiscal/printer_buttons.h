// The buttons of a configuration dialog that need the printer: the fiscal
// memory reading with its dates (dialog 8), the information list (dialog 5)
// and the printer clock (dialog 10). Each opens the printer through the
// driver (the result box when it does not answer), runs, and closes it
// again (a driver whose buttons use the port the host holds keeps that one
// open); what is read or changed on the printer is the driver's.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/platform/dialog.h"

namespace kx::fiscal {

class FiscalDriver;
struct OpenFailureNotice;

// The dates the memory-reading dialog keeps between uses (AAAAMMDD; empty:
// the first or last date the printer has).
struct MemoryDates {
  std::string start;
  std::string end;
};

inline constexpr std::int32_t kMemoryStartEdit = 102;
inline constexpr std::int32_t kMemoryEndEdit = 104;
extern const kx::platform::DialogTemplate kMemoryDatesTemplate;

// Dialog 8, then the reading (DrvFISCAL_LeituraMF's handler, an empty text
// passed as null) under the wait cursor; the result box when it fails.
void MemoryReadingButton(
    FiscalDriver& driver, kx::platform::DialogWindow& dialog, MemoryDates& kept,
    const std::function<std::int32_t(const char* start, const char* end)>& reading);

// Dialog 5: `fill` fills the list under the wait cursor; false ends the
// dialog at once. Ok (2) or 1 ends it. A printer that does not open shows
// `notice` when the driver gives one, else the result box.
void InfoButton(FiscalDriver& driver, kx::platform::DialogWindow& dialog,
                const kx::platform::DialogTemplate& infoTemplate,
                const std::function<bool(kx::platform::DialogWindow&)>& fill,
                const OpenFailureNotice* notice = nullptr);

// The printer side of the clock dialog.
class ClockPrinter {
 public:
  // Shows the printer's time in static 104; whether daylight saving is on,
  // or nothing when the printer did not answer.
  virtual std::optional<bool> showClock(kx::platform::DialogWindow& dialog) = 0;
  // Turns daylight saving on or off; true when the printer took it.
  virtual bool setDaylight(bool on) = 0;

 protected:
  ~ClockPrinter() = default;
};

inline constexpr std::int32_t kClockText = 104;
inline constexpr std::int32_t kDaylightButton = 105;
extern const kx::platform::DialogTemplate kClockTemplate;

// Dialog 10: button 105 "Desativar &Horário de Verão" while it is on, else
// "Ativar &Horário de Verão"; when the printer does not answer the result
// box shows -4 and the button is hidden. "&Fim" (1) ends it.
void ClockButton(FiscalDriver& driver, kx::platform::DialogWindow& dialog, ClockPrinter& printer);

}  // namespace kx::fiscal
