// The Bematech MP-20 lane of the checkout day: ecfmp20.d32 on COM15 runs a
// short fiscal day of its own against the Bematech simulator's MP-20 dialect.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeMp20Lane(const std::string& folder);

}  // namespace kx::testing::day
