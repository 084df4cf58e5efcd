// The Daruma FS-345 lane of the checkout day: ecffs345.d32 on COM8 runs a
// short fiscal day of its own against the Daruma simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeFs345Lane(const std::string& folder);

}  // namespace kx::testing::day
