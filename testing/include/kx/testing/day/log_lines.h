// An operation log's day file read back for a person: the lines, plain or
// stored scrambled (decoded with the log line codec), and each line split by
// its type's layout into its header and fields.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx::testing::day {

struct LogLine {
  std::uint32_t position = 0;  // where the line begins in the file
  bool scrambled = false;
  std::string text;  // without its line end
};

struct LogLines {
  std::vector<LogLine> lines;
  // Empty when the whole file was read; otherwise what was wrong and where.
  std::string error;
};

// Splits a day file into its lines: plain ones end in CR LF, scrambled ones
// run from 0xFF to 0x01 and are followed by one more 0x01.
LogLines readLogLines(std::string_view bytes);

// "type 09 | 000001/0001 | register 001/007 | 17/12/26 11:42 | 61=101 ..."
// The header, then every field of the type that is not zero or blank, as
// <record offset>=<value>: numbers without their leading zeros, amounts
// with a decimal comma, texts trimmed. A line too short for its header, or
// of a type without a layout, is shown as it is.
std::string describeLogLine(std::string_view text);

}  // namespace kx::testing::day
