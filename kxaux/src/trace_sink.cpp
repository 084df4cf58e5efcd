#include "trace_sink.h"

#include "kx/kxaux/logs.h"

namespace kx::kxaux {

void traceLine(const char* tag, const char* text) { KXAUX_PrintTrace(tag, text); }

}  // namespace kx::kxaux
