// The lanes of the day, in the order they run. A new lane adds its maker
// here, one line each.
#include "kx/testing/day/lane.h"
#include "kx/testing/day/pinpad_lane.h"

namespace kx::testing::day {

std::vector<std::unique_ptr<Lane>> makeLanes(const std::string& folder) {
  std::vector<std::unique_ptr<Lane>> lanes;
  (void)folder;
  lanes.push_back(makePinpadLane(folder));
  return lanes;
}

}  // namespace kx::testing::day
