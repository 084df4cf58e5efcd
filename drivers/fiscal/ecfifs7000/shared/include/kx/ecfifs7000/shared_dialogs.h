// The dialog buttons the drivers of the "ESC ." family share: the fiscal
// memory reading (dialog 8), the information list (dialog 5), the printer
// clock (dialog 10), the non-fiscal receipts (dialog 11) and the payment
// mapping (dialog 12). The printer's buttons open the driver's port, run,
// and close it again.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/ecfifs7000/driver_link.h"
#include "kx/ecfifs7000/shared_routines.h"
#include "kx/platform/dialog.h"

namespace kx::ecfifs7000 {

void MemoryReadingButton(DriverLink& link, platform::DialogWindow& dialog);
void ClockButton(DriverLink& link, platform::DialogWindow& dialog);

// Dialog 5, list box 106 filled from the registers, the full status, the
// fiscal date, the driver's own lines and the tax table.
inline constexpr std::int32_t kInfoList = 106;
void InfoButton(DriverLink& link, platform::DialogWindow& dialog,
                const platform::DialogTemplate& infoTemplate);

// The search (109): ports 1 to `lastPort` in turn with the full opening; the
// first that answers is closed again and selected in the port combo, with
// no message; when none answers the settings are restored and the result
// box shows -401.
void PortSearchButton(DriverLink& link, platform::DialogWindow& dialog, std::int32_t lastPort);

// Dialog 11: the kind of non-fiscal receipt, its title register and its
// payment code (0 to 99 each); kept on OK.
struct ReceiptChoice {
  std::uint16_t kind = 1;
  std::uint16_t title = 1;
  std::uint16_t modality = 1;
};
void ReceiptsButton(platform::DialogWindow& dialog, ReceiptChoice& choice);

// Dialog 12: check box 1119 and 27 rows of modality, submodality and the
// printer's code; OK keeps every row typed as numbers in range (rows 28 to
// 30 stay as they were) and the check box.
void PaymentMapButton(platform::DialogWindow& dialog, PaymentMap& map);

// A number from 0 to `max` typed in edit `id`, or nothing.
std::optional<std::int32_t> NumberIn(platform::DialogWindow& dialog, std::int32_t id,
                                     std::int32_t max);

}  // namespace kx::ecfifs7000
