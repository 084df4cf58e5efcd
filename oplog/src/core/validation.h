// The check of a day file's records: every line, plain or stored as a
// scrambled record, must be a log line (at least as long as the
// 28-character header, and starting with its nonzero type).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "record_codec.h"

namespace kx::oplog {

inline constexpr std::size_t kKeptLine = 1024;

struct ValidationResult {
  bool valid = true;
  bool sawOpening = false;        // a line of type 1
  std::uint32_t badPosition = 0;  // where the first invalid line begins
  std::uint32_t checkedUpTo = 0;  // the file's size when every line was valid
};

// Scans the bytes of a day file from a starting position, line by line. A
// line ends at CR (an LF is skipped wherever it stands) or at the record end
// byte 0x01 (a second 0x01 right after it belongs to it); an empty line ends
// the scan.
class LineScanner {
 public:
  explicit LineScanner(std::uint32_t start) : position_(start) {}

  // Feeds the next bytes. False once the scan has ended (an empty or invalid line).
  bool feed(std::string_view bytes);
  // The end of the file: checks an unfinished last line.
  void finish();

  const ValidationResult& result() const { return result_; }
  bool ended() const { return ended_; }

 private:
  void endLine();
  bool checkLine();

  std::uint32_t position_;
  std::uint32_t lineStart_ = 0;
  std::size_t lineLength_ = 0;  // every byte of the line, also those not kept
  bool skipRecordEnd_ = false;
  bool ended_ = false;
  char line_[kKeptLine];
  char text_[kCodecArea];
  std::uint8_t scratch_[kCodecArea];
  ValidationResult result_;
};

// Checks the day file at `path` from `offset` on. A file that cannot be
// opened (a missing one above all) has nothing to check and is valid.
ValidationResult validateDayFile(const char* path, std::uint32_t offset);

}  // namespace kx::oplog
