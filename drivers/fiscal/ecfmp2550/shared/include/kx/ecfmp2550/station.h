// The cheque station both Bematech printers have (command 62): waiting for
// a cheque to be printed, and ejecting what is in it. And the amounts of
// the host's supply and withdrawal records.
#pragma once
#include <cstdint>
#include <optional>

#include "kx/ecfmp2550/link.h"
#include "kx/fiscal/records.h"

namespace kx::ecfmp2550 {

// The station's byte with its inverted bits (2 and 5) put right: bits 2
// and 3 are 4 for a cheque printed, 0 for an idle station, else busy;
// nothing when the printer did not answer.
std::optional<std::uint8_t> StationByte(Link& link);
// Asks the station until it says the cheque is printed, for at most a
// minute; 0, or -1 when the printer did not answer.
std::int32_t WaitChequePrinted(Link& link);
// Ejects a document left in the station; 0, or -1 when the printer did not answer.
std::int32_t EjectDocument(Link& link);

// The supply amount; nothing without a record.
std::optional<double> SupplyAmount(const double* amount);
// The sum of the five withdrawal amounts; nothing without a record.
std::optional<double> WithdrawalAmount(const FISCAL_SANGRIA* record);

}  // namespace kx::ecfmp2550
