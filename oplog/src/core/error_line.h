// The module's line in the error log when a day file fails its check.
#pragma once
#include <cstdint>

#include "kx/kxaux/dates.h"

namespace kx::oplog {

void logInvalidRecord(const char* tag, const REGDATA& date, std::uint32_t position);

}  // namespace kx::oplog
