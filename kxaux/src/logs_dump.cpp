// KXAUX_Dump: bytes as hex and characters, one trace record per 16 bytes.
#include "kx/kxaux/logs.h"
#include "logs_format.h"
#include "logs_writer.h"

using kx::kxaux::logs::LogKind;
using kx::kxaux::logs::LogWriter;

KXAUX_API int KXAUX_CALL KXAUX_Dump(const char* tag, const void* bytes, int count,
                                    const char* title) {
  LogWriter writer(LogKind::kTrace);
  if (!writer.ready()) return 0;
  char* line = writer.lineBuffer();
  const std::size_t header = kx::kxaux::logs::formatDumpHeader(
      line, kx::kxaux::logs::kLineBufferSize, writer.now().time, tag, count, title);
  writer.writeLine(line, header);
  // A null buffer or a negative count shows in the header and dumps nothing.
  if (bytes == nullptr || count <= 0) return 1;
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  const auto total = static_cast<std::uint32_t>(count);
  for (std::uint32_t offset = 0; offset < total; offset += 16) {
    const std::uint32_t left = total - offset;
    const std::size_t length =
        kx::kxaux::logs::formatDumpLine(line, offset, data + offset, left < 16 ? left : 16);
    writer.writeLine(line, length);
  }
  return 1;
}
