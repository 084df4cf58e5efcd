// The Bematech drivers' configuration dialog helpers: the printer search
// (109), the information button (106) and the information list of dialog 5.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "kx/ecfmp2550/link.h"
#include "kx/fiscal/driver.h"
#include "kx/platform/dialog.h"

namespace kx::ecfmp2550 {

inline constexpr std::int32_t kInfoList = 106;

// The port settings as OK of the configuration dialog stores them: the
// chosen port at 9600 baud, parity, data and stop bits as they were.
std::string At9600(const std::string& settings);

// Tries COM1 to COM7 on the port settings as they are in memory (the
// profile is not read again, so every port is really tried) and says where
// the printer answered. The found port stays in the settings; only OK
// writes them.
bool SearchPrinter(fiscal::FiscalDriver& driver, platform::DialogWindow& dialog);

// Opens the printer and shows the information list (`info`, its list box
// kInfoList, filled by `fill` under the busy cursor), then closes the port;
// a printer that does not answer gets a message box instead.
void ShowInformation(fiscal::FiscalDriver& driver, platform::DialogWindow& dialog,
                     const platform::DialogTemplate& info,
                     const std::function<void(platform::DialogWindow&)>& fill);

// The lines after the version: status bytes with their bits, the fiscal
// flags, intervention, clock, last reduction, movement day, whether the day
// is open and the first 15 rates as `rate` gives them.
void AddStatusLines(platform::DialogWindow& dialog, Link& link, bool dayOpen,
                    const std::function<double(std::uint16_t)>& rate);

}  // namespace kx::ecfmp2550
