// The Daruma FS-600 lane of the checkout day: ecffs600.d32 on COM10 runs a
// short fiscal day of its own, with cash in and out, against the Daruma
// simulator speaking the FS-600's protocol.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeFs600Lane(const std::string& folder);

}  // namespace kx::testing::day
