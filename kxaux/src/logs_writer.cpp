#include "logs_writer.h"

#include <cstdio>
#include <new>

#include "kx/platform/clock.h"
#include "kx/storeaccess/memory.h"

namespace kx::kxaux::logs {

namespace pf = kx::platform;

namespace {
// Records wait here and go to the file in one write; a record never spans
// two writes.
constexpr std::size_t kPendingSize = 2 * kWorkAreaSize;
}  // namespace

struct LogWriter::WorkBlock {
  char line[kLineBufferSize];
  std::uint8_t compacted[kWorkAreaSize];
  std::uint8_t pending[kPendingSize];
};

LogWriter::LogWriter(LogKind kind) {
  KXAUX_TempoAtual(&now_);

  const DayFile day = openDayFile(kind, now_);
  if (day.handle == pf::kInvalidFile) return;
  file_ = day.handle;

  void* block = MemAlloc(sizeof(WorkBlock));
  if (block == nullptr) return;
  work_ = new (block) WorkBlock;

  if (day.isNew) {
    char when[32] = {};
    char stamp[64];
    const int n = std::snprintf(stamp, sizeof(stamp), "[%s] Criacao do arquivo",
                                KXAUX_FormataTempo(&now_, when));
    if (n > 0 && static_cast<std::size_t>(n) < sizeof(stamp)) {
      writeLine(stamp, static_cast<std::size_t>(n));
    }
  }
}

LogWriter::~LogWriter() {
  if (work_ != nullptr) {
    flush();
    work_->~WorkBlock();
    MemFree(work_);
  }
  if (file_ != pf::kInvalidFile) pf::closeFile(file_);
}

char* LogWriter::lineBuffer() { return work_->line; }

void LogWriter::writeText(const char* text, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      writeLine(text + start, i - start);
      start = i + 1;
    }
  }
  if (start < length) writeLine(text + start, length - start);
}

void LogWriter::writeLine(const char* text, std::size_t length) {
  if (work_ == nullptr) return;
  if (kPendingSize - pending_ < kWorkAreaSize) flush();
  // A line too long for its work areas is dropped, not cut into garbage.
  pending_ +=
      encodeRecord(text, length, pf::tickCount(), work_->compacted, work_->pending + pending_);
}

void LogWriter::flush() {
  if (pending_ == 0) return;
  std::uint32_t written = 0;
  // A short write loses only this output; logging never fails its caller.
  pf::writeFile(file_, work_->pending, static_cast<std::uint32_t>(pending_), &written);
  pending_ = 0;
}

}  // namespace kx::kxaux::logs
