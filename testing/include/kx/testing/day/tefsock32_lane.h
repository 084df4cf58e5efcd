// The SiTef transaction client's lane: tefsock32.dll of the checkout folder
// against a SiTef server stand-in that the lane runs on loopback inside the
// day's process (no port, no pty): a card transaction, its end and its undo.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeTefSock32Lane(const std::string& folder);

}  // namespace kx::testing::day
