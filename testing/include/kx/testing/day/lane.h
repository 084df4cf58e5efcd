// A module that the main checkout does not drive (a second printer family,
// the customer display, the PIN pad, the installer...) joins the day as a
// lane: steps of its own against its own simulator or data, in its own
// source (src/day/<name>_lane.cpp), listed once in src/day/lanes.cpp.
// Opening steps run before the main checkout's (the installer sets the
// folder up), the others after it. The main checkout's in-process test runs
// without lanes; each lane has a test of its own (tests/day/).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kx/testing/day/steps.h"

namespace kx::testing::day {

class Lane {
 public:
  virtual ~Lane() = default;
  // Steps run before the main checkout's (default: none).
  virtual std::vector<Step> opening() { return {}; }
  // Steps run after the main checkout's.
  virtual std::vector<Step> steps() = 0;
};

// Every lane of the day for the checkout folder (native path ending in '/').
std::vector<std::unique_ptr<Lane>> makeLanes(const std::string& folder);

}  // namespace kx::testing::day
