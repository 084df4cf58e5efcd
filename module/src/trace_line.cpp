// The frame's trace lines go to kxaux32's trace log.
#include "kx/module_entry.h"

namespace kx::module {

void writeTraceLine(const char* tag, const char* text) noexcept {
  // Not wired yet: the trace log export is still being written.
  (void)tag;
  (void)text;
}

}  // namespace kx::module
