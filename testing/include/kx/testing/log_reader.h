// Reads the error and trace logs ("logerros\erro.NNN", "trace.NNN") back
// into text, so tests can see what was written.
//
// A log file is a sequence of records, nothing between them:
//   0xFF, key, check, body..., 0x01
// key is 0x20..0xFF; check is 0x20 + (XOR of the line's bytes) % 0x5F. The
// body's bytes are unescaped (0x1B x stands for x - 0x40; 0x00, 0x01, LF, CR,
// 0x1A, 0x1B, 0xFE and 0xFF never stand for themselves), unscrambled
// (b = (s - key - check) ^ v, with v from 0xA5, then v * 5 + 0x3D per byte)
// and expanded (0x1D n is n '0's, 0x1E n c is n times c).
//
// The reader is strict: anything else is reported, so a test sees a writer
// that bends the format.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kx::testing {

struct LogContents {
  std::vector<std::string> lines;
  // Empty when every byte belonged to a well-formed record; otherwise what
  // was wrong first, and where.
  std::string error;
  bool ok() const { return error.empty(); }
};

LogContents decodeLog(std::string_view bytes);

// Reads the file at a Windows path; a file that cannot be read gives an error.
LogContents readLog(const std::string& path);

}  // namespace kx::testing
