// The printf-style log calls.
#include <cstdarg>

#include "kx/kxaux/logs.h"
#include "logs_format.h"
#include "logs_writer.h"

namespace {

namespace logs = kx::kxaux::logs;
using logs::LogKind;
using logs::LogWriter;

int writeFormatted(LogKind kind, const char* tag, const char* format, std::va_list args) {
  LogWriter writer(kind);
  if (!writer.ready()) return 0;
  char* line = writer.lineBuffer();
  const std::size_t length =
      logs::formatLine(line, logs::kLineBufferSize, writer.now().time, tag, format, args);
  writer.writeText(line, length);
  return 1;
}

}  // namespace

KXAUX_API int KX_CDECL KXAUX_PRINTFERRO(const char* tag, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int result = writeFormatted(LogKind::kError, tag, format, args);
  va_end(args);
  return result;
}

KXAUX_API int KX_CDECL KXAUX_PRINTFTRACE(const char* tag, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int result = writeFormatted(LogKind::kTrace, tag, format, args);
  va_end(args);
  return result;
}

KXAUX_API int KX_CDECL KXAUX_PrintErro(const char* tag, const char* text) {
  return KXAUX_PRINTFERRO(tag, "%s", text != nullptr ? text : "");
}

KXAUX_API int KX_CDECL KXAUX_PrintTrace(const char* tag, const char* text) {
  return KXAUX_PRINTFTRACE(tag, "%s", text != nullptr ? text : "");
}
