// The Sweda IFS-7000 lane of the checkout day: ecfifs7000.d32 on COM11 runs
// a short fiscal day of its own against the Sweda simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeIfs7000Lane(const std::string& folder);

}  // namespace kx::testing::day
