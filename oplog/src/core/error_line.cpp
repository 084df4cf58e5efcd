#include "error_line.h"

namespace kx::oplog {

void logInvalidRecord(const char*, const REGDATA&, std::uint32_t) {}

}  // namespace kx::oplog
