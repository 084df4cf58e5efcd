// Reads an operation log's day file back into its lines, for tests. Written
// from the file format alone, apart from the module that writes it, so a
// fault shared by the writer and the module's own check cannot pass unseen.
//
// A day file is a sequence of lines, each either
//   plain:     the text, CR, LF
//   scrambled: 0xFF, key, check, body..., 0x01, then one more 0x01
// The scrambled body is unescaped (0x1B x stands for x - 0x40), unscrambled
// (b = (s - key - check) ^ v, v from 0xA5, then v * 5 + 0x3D per byte) and
// expanded (0x1D n: n '0's; 0x1E n c: n times c); check must be
// 0x20 + (XOR of the text's bytes) % 0x5F.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::testing {

struct DayFileLine {
  std::uint32_t position = 0;  // where the line begins in the file
  bool scrambled = false;
  std::string text;  // without its line end
};

struct DayFileContents {
  std::vector<DayFileLine> lines;
  // Empty when every byte belonged to a whole, well-formed line; otherwise
  // what was wrong first, and where.
  std::string error;
  // The file ends in part of a line (no line end after it).
  bool tornTail = false;
  bool ok() const { return error.empty(); }
};

DayFileContents decodeDayFile(std::string_view bytes);
// Reads the file at a native path; a missing file has no lines.
DayFileContents readDayFile(const std::string& nativePath);

}  // namespace kx::testing
