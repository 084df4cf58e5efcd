// The test kit's stand-in for the printer maker's elgin.dll: its one call,
// RFD_ConvertedaMFD(reduction), records the text it was given, lets the test
// act as the maker's library would (read elgin.ini, open the port, write the
// file) and answers as scripted. A test reaches it through the library's
// ElginStandin() (the copy the driver bound: the same file in one process).
#pragma once
#include <cstdint>

namespace kx::testing::standins {

struct ElginStandinState {
  std::int32_t answer = 1;
  // Called inside RFD_ConvertedaMFD with the reduction text; null: nothing.
  void (*during)(const char* reduction, void* context) = nullptr;
  void* context = nullptr;
  // What it saw.
  std::int32_t calls = 0;
  char reduction[32] = {};
};

}  // namespace kx::testing::standins
