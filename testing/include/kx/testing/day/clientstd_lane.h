// The customer module's lane: clientstd.d32 looks a customer up in the
// store's customer table, posts a store-credit sale to the customer's
// statement and lists it, all in a store folder of the lane's own.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

// `moduleFolder` holds clientstd.d32 and kxdb32.dll; the customer table is
// built in `storeFolder` (native path ending in '/', made when missing).
std::unique_ptr<Lane> makeClientStdLane(const std::string& moduleFolder,
                                        const std::string& storeFolder);

}  // namespace kx::testing::day
