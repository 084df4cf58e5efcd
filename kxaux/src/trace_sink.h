// Where the library's own trace lines go. A stand-in until the trace log is
// in place: the lines are dropped.
#pragma once

namespace kx::kxaux {

void traceLine(const char* tag, const char* text);

}  // namespace kx::kxaux
