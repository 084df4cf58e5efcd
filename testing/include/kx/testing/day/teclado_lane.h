// The keyboard mapper's lane: teclado loads a key table and answers its
// messages. Linux has no system-wide keyboard hook: the install is refused
// (logged, nothing mapped) and the lane checks that honest answer.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeTecladoLane(const std::string& folder);

}  // namespace kx::testing::day
