// Trace lines of the library. It keeps no log of its own: a line goes to the
// host's trace log (kxaux32's) when the host has that library loaded, and
// nowhere otherwise.
#pragma once

namespace kx::kxdb {

void traceLine(const char* text) noexcept;

// Where the lines go instead (tests); null: the host's log again.
using TraceSink = void (*)(const char* text);
void setTraceSink(TraceSink sink);

}  // namespace kx::kxdb
