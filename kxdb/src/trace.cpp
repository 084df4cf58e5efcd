#include "trace.h"

#include "kx/platform/abi.h"
#include "kx/platform/library.h"

namespace kx::kxdb {

namespace {

TraceSink& sink() {
  static TraceSink current = nullptr;
  return current;
}

using PrintTrace = int(KX_CDECL*)(const char* tag, const char* text);

// Bound at the first line the host can take, never loaded for it: a host
// without kxaux32 gets no trace.
PrintTrace hostTrace() {
  static PrintTrace bound = nullptr;
  if (bound == nullptr) {
    if (platform::LibraryHandle library = platform::loadedLibrary("kxaux32.dll")) {
      bound = reinterpret_cast<PrintTrace>(platform::libraryProc(library, "KXAUX_PrintTrace"));
    }
  }
  return bound;
}

}  // namespace

void traceLine(const char* text) noexcept {
  if (sink() != nullptr) {
    sink()(text);
    return;
  }
  if (PrintTrace print = hostTrace()) print("kxdb32", text);
}

void setTraceSink(TraceSink newSink) { sink() = newSink; }

}  // namespace kx::kxdb
