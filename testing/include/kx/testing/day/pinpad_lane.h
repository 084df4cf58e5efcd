// The PIN pad lane of the day: securepad.d32 over sitpin32.dll over the test
// kit's stand-in pad library (ppw32.dll), all three in the checkout folder.
// The pad is reached through a library, so no COM port is needed.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makePinpadLane(const std::string& folder);

}  // namespace kx::testing::day
