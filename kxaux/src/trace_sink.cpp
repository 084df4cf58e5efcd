#include "trace_sink.h"

namespace kx::kxaux {

void traceLine(const char* /*tag*/, const char* /*text*/) {}

}  // namespace kx::kxaux
