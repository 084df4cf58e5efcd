// The lane of the Urano Logger II printer (ecfelgin2.d32 on COM7): a short
// fiscal day of its own against the Logger II simulator.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeElgin2Lane(const std::string& folder);

}  // namespace kx::testing::day
