/*
 * Runs the steps in order, prints a numbered line with details for each, and stops at the first
 * failure with 1, or returns 0 when all pass.
 */
#include "kx/testing/day/steps.h"

#include <algorithm>
#include <exception>
#include <iomanip>

namespace kx::testing::day {

int runSteps(const std::vector<Step>& steps, std::ostream& out) {
  // The station column fits the longest name, with a blank after it.
  std::size_t width = 9;
  for (const Step& step : steps) width = std::max(width, step.station.size() + 1);
  // Lines details up under the title: three places for the number, two blanks, then the station
  // column. "Sweda ST100" has 11 characters, so width is 12 and the indent 17.
  const std::string indent(5 + width, ' ');
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    Outcome outcome;
    // A step that throws a standard exception is reported like one that failed, with the
    // exception's text as its answer.
    try {
      outcome = step.run();
    } catch (const std::exception& e) {
      outcome = Outcome::failed(e.what());
    }
    // Left alignment stays set on the stream, so it is switched back after the station; otherwise
    // the next step's number would move to the left.
    out << std::setw(3) << i + 1 << "  " << std::left << std::setw(static_cast<int>(width))
        << step.station << std::right << step.title << ": " << outcome.answer << "\n";
    for (const std::string& line : outcome.details) out << indent << line << "\n";
    if (!outcome.ok) {
      out << "FAILED at step " << i + 1 << " (" << step.station << ": " << step.title
          << "): " << outcome.answer << "\n";
      out.flush();
      return 1;
    }
    // Flushed after each step, so the finished ones can be seen while a slow one runs.
    out.flush();
  }
  return 0;
}

}  // namespace kx::testing::day
