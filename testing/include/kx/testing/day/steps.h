// The steps of a day at the checkout and how they are shown: one line per
// step with what it did and what the module answered, a few detail lines
// under it, and at the first failure the step's number, title and why. The
// day stops there: what follows rests on what failed.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kx::testing::day {

struct Outcome {
  bool ok = true;
  std::string answer;                // "0", "3 (day closed)", "-3 (the driver's text)"
  std::vector<std::string> details;  // shown indented under the step

  static Outcome passed(std::string answer) { return {true, std::move(answer), {}}; }
  static Outcome failed(std::string why) { return {false, std::move(why), {}}; }
  Outcome& detail(std::string line) {
    details.push_back(std::move(line));
    return *this;
  }
};

struct Step {
  std::string station;  // which module: "printer", "products", "log"
  std::string title;
  std::function<Outcome()> run;
};

// Runs the steps in order, writing each as it ends. 0 when every step
// passed; 1 at the first that failed (a step that throws fails with the
// exception's text), the rest not run.
int runSteps(const std::vector<Step>& steps, std::ostream& out);

}  // namespace kx::testing::day
