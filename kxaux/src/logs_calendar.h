// Calendar arithmetic for the logs' day rule: which local day a file was
// last written on, compared with today.
#pragma once
#include <cstdint>

#include "kx/kxaux/dates.h"
#include "kx/platform/file.h"

namespace kx::kxaux::logs {

// A calendar day as one comparable number, yyyymmdd.
using DayNumber = std::uint32_t;

DayNumber dayOf(const REGDATA& date);

// The local day on which the UTC instant `utc` falls, taking the zone's
// offset as the platform's clocks show it now (the same offset Windows uses
// to show a file's time).
DayNumber localDayOfUtc(const kx::platform::CalendarTime& utc);

}  // namespace kx::kxaux::logs
