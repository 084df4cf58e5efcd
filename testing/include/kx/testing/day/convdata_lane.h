// The agreement module's lane: a company, an employee and the voucher from
// tables it writes into the checkout folder, then an e-Pharma authorization
// against the e-Pharma stand-in that the module starts itself.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

// `idle`, when given, runs at each of the module's idle calls (a test's
// in-process e-Pharma stand-in); the day itself relies on the program.
std::unique_ptr<Lane> makeConvdataLane(const std::string& folder, std::function<void()> idle = {});

}  // namespace kx::testing::day
