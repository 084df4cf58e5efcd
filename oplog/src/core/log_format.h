// What a log module decides for the log object it shares with the others:
// how it reads the working date, what it writes for a record, whether it
// checks its day files and how long its folder texts may be.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"
#include "kx/oplog/log_records.h"

namespace kx::oplog {

// The bytes of one record's lines, as they go into the day file.
struct AppendBuffer {
  static constexpr std::size_t kCapacity = 8192;
  std::uint8_t bytes[kCapacity];
  std::size_t size = 0;

  bool append(const void* data, std::size_t length);
};

enum class FormatResult {
  kWritten,  // the buffer holds the lines
  kNoLine,   // the record's type writes nothing
  kFailed,   // the lines could not be formed (answered as a failed write)
};

class LogFormat {
 public:
  virtual ~LogFormat() = default;

  // The tag of the module's error and trace lines.
  virtual const char* tag() const = 0;
  // The working date named by the six date bytes of an ABRELOG (offset 16
  // on): year 0 means today.
  virtual REGDATA workingDate(const std::uint8_t* dateBytes) const = 0;
  // Forms `record`'s lines into `out` (empty on entry). `fileSize` is the
  // day file's size before the write (line counters count from it).
  virtual FormatResult format(REGLOG& record, std::uint32_t fileSize, AppendBuffer& out) = 0;
  // Whether the day files' records are checked (at open, flush and on request).
  virtual bool validates() const { return false; }
  // The longest folder text the object keeps.
  virtual std::size_t folderTextLimit() const { return 255; }
};

}  // namespace kx::oplog
