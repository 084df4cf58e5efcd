// The installer's lane: before the checkout opens, the staged drivers are
// installed through the installer's driver manager, one class at a time, as
// the technician does with "Alterar" and "Ok" on the first driver offered.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

// `folder`: the checkout folder (native path ending in '/').
std::unique_ptr<Lane> makeInstallerLane(const std::string& folder);

}  // namespace kx::testing::day
