// The day file of a log module that numbers its lines (oploggen with
// "UsaContador=1", oplogbo): every line whole, and each line's counter its
// line number.
#pragma once
#include <string>

#include "kx/testing/day/steps.h"

namespace kx::testing::day {

enum class CountedLayout {
  kGeneric,     // oploggen: 89 characters, the counter at 83, six digits
  kBackOffice,  // oplogbo: the counter at 14, four digits
};

// Reads `dayFile` (native path) and checks it; passes with the number of
// lines and the first `shown` of them as details.
Outcome checkCountedLines(const std::string& dayFile, CountedLayout layout, int shown = 3);

}  // namespace kx::testing::day
