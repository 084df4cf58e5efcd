// The Epson FB lane of the checkout day: ecftmfb.d32 on COM13 runs a short
// fiscal day of its own against the Epson FB simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeTmFbLane(const std::string& folder);

}  // namespace kx::testing::day
