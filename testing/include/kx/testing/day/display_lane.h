// The displays' lane: simpanel and panel44 answer the display message set
// as this machine lets them. Without a screen (the platform's headless
// dialogs) simpanel cannot put its window up and without port access
// (Linux) panel44 cannot reach a keyboard controller: both answer -1 at
// open, and the lane checks that honest answer and the messages that need
// no device.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeDisplayLane(const std::string& folder);

}  // namespace kx::testing::day
