// The Quattro Easy APF lane of the checkout day: ecfeasyapf.d32 on COM16 runs
// a short fiscal day of its own against the "ESC ." simulator as a Quattro.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeEasyApfLane(const std::string& folder);

}  // namespace kx::testing::day
