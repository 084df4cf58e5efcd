/*
 * Reads a whole day file into memory, splits it into log lines and checks that every line is
 * unscrambled and carries its own position as its counter, stopping at the first line that does
 * not.
 */
#include "kx/testing/day/counted_lines.h"

#include <fstream>
#include <iterator>

#include "kx/testing/day/log_lines.h"
#include "log_line_reader.h"

namespace kx::testing::day {

Outcome checkCountedLines(const std::string& dayFile, CountedLayout layout, int shown) {
  std::ifstream in(dayFile, std::ios::binary);
  if (!in) return Outcome::failed("no day file " + dayFile);
  // The file is opened in binary and read byte for byte, so line endings reach readLogLines
  // unchanged.
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const LogLines lines = readLogLines(bytes);
  if (!lines.error.empty()) return Outcome::failed(dayFile + ": " + lines.error);
  if (lines.lines.empty()) return Outcome::failed(dayFile + " holds no line");
  Outcome outcome =
      Outcome::passed(std::to_string(lines.lines.size()) + " lines, each counted by its number");
  for (std::size_t i = 0; i < lines.lines.size(); ++i) {
    const std::string& text = lines.lines[i].text;
    const bool generic = layout == CountedLayout::kGeneric;
    if (lines.lines[i].scrambled)
      return Outcome::failed("line " + std::to_string(i + 1) + " is scrambled");
    // The width is checked before the line is parsed, so a cut or overlong generic line is
    // reported by its length. Back-office lines have no width check.
    if (generic && text.size() != 89) {
      return Outcome::failed("line " + std::to_string(i + 1) + " has " +
                             std::to_string(text.size()) + " characters, not 89: " + text);
    }
    const int counter = generic ? kx::oplog::testing::readGenericLine(text).counter
                                : kx::oplog::testing::readBackOfficeLine(text).counter;
    // Counters start at 1 and rise by one, so index 0 must read 1. A lost or repeated line shows
    // up at the first place where the numbers part.
    if (counter != static_cast<int>(i + 1)) {
      return Outcome::failed("line " + std::to_string(i + 1) + " counts " +
                             std::to_string(counter) + ": " + text);
    }
    // Only the first shown lines are added as detail, but the checks above still cover the rest.
    if (static_cast<int>(i) < shown) outcome.detail(text);
  }
  return outcome;
}

}  // namespace kx::testing::day
