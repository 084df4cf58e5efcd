// Trace lines from inside kxaux32 (serial ports, profiles...): the same
// trace file the modules write through KXAUX_PrintTrace.
#pragma once

namespace kx::kxaux {

// One trace line "[hh:mm:ss][tag] text"; never fails the caller.
void traceLine(const char* tag, const char* text);

}  // namespace kx::kxaux
