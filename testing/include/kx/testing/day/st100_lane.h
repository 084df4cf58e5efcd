// The Sweda ST100 lane of the checkout day: ecfst100.d32 on COM12 runs a
// short fiscal day of its own against the Sweda simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeSt100Lane(const std::string& folder);

}  // namespace kx::testing::day
