// The table-file data module's lane: dbfdata.d32 answers a product, a user
// and a salesperson from table files built in a folder of the lane's own.
#pragma once
#include <memory>
#include <string>

#include "kx/testing/day/lane.h"

namespace kx::testing::day {

// `moduleFolder` holds dbfdata.d32 and kxdb32.dll; the tables are built in
// `dataFolder` (native path ending in '/', made when missing).
std::unique_ptr<Lane> makeDbfDataLane(const std::string& moduleFolder,
                                      const std::string& dataFolder);

}  // namespace kx::testing::day
