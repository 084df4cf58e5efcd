// The Bematech MP-25/50 lane of the checkout day: ecfmp2550.d32 on COM14
// runs a short fiscal day of its own against the Bematech simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeMp2550Lane(const std::string& folder);

}  // namespace kx::testing::day
