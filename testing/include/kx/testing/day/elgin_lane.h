// The Mecaf ECF-300x lane of the checkout day: ecfelginfs.d32 on COM9 runs a
// short fiscal day of its own against the Mecaf simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeElginLane(const std::string& folder);

}  // namespace kx::testing::day
