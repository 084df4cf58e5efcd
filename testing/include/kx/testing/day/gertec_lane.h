// The Gertec display keyboard's lane: gertecpanel.d32 on the TEC-65 through
// gertecusb.dll (model 2, with the command queue). Linux has no HID stack
// the library finds the keyboard on, no keyboard-controller ports and no
// system-wide hook: the library acts as on a PC without the keyboard, so
// the display opens, takes its messages and shows them nowhere. The lane
// checks that honest answer and the messages that need no device.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

std::unique_ptr<Lane> makeGertecLane(const std::string& folder);

}  // namespace kx::testing::day
