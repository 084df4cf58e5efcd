// Reads the header of a generic-layout (oploggen) or back-office (oplogbo)
// line, written from the two layouts apart from the modules' own writers.
#pragma once
#include <string>

namespace kx::oplog::testing {

struct LineHeader {
  int type = -1;     // the written type
  int counter = -1;  // -1: the line carries none
  int secondNumber = -1;
  int registerNumber = -1;
  std::string date;  // YYYYMMDD
};

// The decimal number at `position`, `width` digits wide; -1 when the line is
// shorter or a position holds no digit.
inline int numberAt(const std::string& line, std::size_t position, std::size_t width) {
  if (position + width > line.size()) return -1;
  int value = 0;
  for (std::size_t i = position; i < position + width; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

// type 0:2, number 2:6, second number 8:3, register 11:3, YYMMDD 14:6,
// hhmm 20:4; a counted line has 89 characters, its counter at 83:6.
inline LineHeader readGenericLine(const std::string& line) {
  LineHeader h;
  h.type = numberAt(line, 0, 2);
  h.secondNumber = numberAt(line, 8, 3);
  h.registerNumber = numberAt(line, 11, 3);
  if (line.size() >= 20) h.date = "20" + line.substr(14, 6);
  if (line.size() == 89) h.counter = numberAt(line, 83, 6);
  return h;
}

// type 0:2, YYYYMMDD 2:8, hhmm 10:4, counter 14:4, second number 18:3,
// register 21:2.
inline LineHeader readBackOfficeLine(const std::string& line) {
  LineHeader h;
  h.type = numberAt(line, 0, 2);
  if (line.size() >= 10) h.date = line.substr(2, 8);
  h.counter = numberAt(line, 14, 4);
  h.secondNumber = numberAt(line, 18, 3);
  h.registerNumber = numberAt(line, 21, 2);
  return h;
}

}  // namespace kx::oplog::testing
