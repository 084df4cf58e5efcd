// The frame's trace lines go to kxaux32's trace log.
#include "kx/kxaux/logs.h"
#include "kx/module_entry.h"

namespace kx::module {

void writeTraceLine(const char* tag, const char* text) noexcept { KXAUX_PrintTrace(tag, text); }

}  // namespace kx::module
