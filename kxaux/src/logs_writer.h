// One logging call: today's file of a kind, opened for appending, and the
// work areas the lines are formatted and encoded in. Records are gathered
// and written whole; the file is closed when the call ends, so other
// programs can read or move it between calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"
#include "kx/platform/file.h"
#include "logs_day_file.h"
#include "logs_record.h"

namespace kx::kxaux::logs {

class LogWriter {
 public:
  explicit LogWriter(LogKind kind);
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // False when the file could not be opened or made, or memory is short:
  // nothing is written then.
  bool ready() const { return work_ != nullptr; }
  // The local date and time the call was made at.
  const REGTEMPO& now() const { return now_; }
  // Room to format one line in: kLineBufferSize bytes.
  char* lineBuffer();

  // One record per piece between line feeds; the last piece only when it is
  // not empty.
  void writeText(const char* text, std::size_t length);
  // One record; `text` holds no line feed.
  void writeLine(const char* text, std::size_t length);

 private:
  struct WorkBlock;
  void flush();

  REGTEMPO now_ = {};
  kx::platform::FileHandle file_ = kx::platform::kInvalidFile;
  WorkBlock* work_ = nullptr;
  std::size_t pending_ = 0;
};

}  // namespace kx::kxaux::logs
