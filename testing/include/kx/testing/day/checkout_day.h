// A day at the checkout, as scripts/run-main shows it: the staged modules of
// one checkout folder loaded as the front-end loads them and driven through
// a whole day, each against its device or its data.
//
//   printer   ecfpos4000.d32: opening, a coupon with several items, a
//             discount, a cancelled item, two payments, a linked receipt, a
//             reading X, the reduction Z
//   products  flatfiles.d32 on the folder "dados": every item looked up by
//             code, bar code or description before it is sold
//   scale     scalefz.d32: opened, enabled and polled until the load
//             settles; that weight of a product sold by weight is sold
//   reader    laser.d32: a bar code scanned, then looked up and sold
//             cmc7.d32: one cheque's CMC-7 line read
//   log       oplogstd.d32: every operation written as a record, the day file
//             checked and read back decoded
//             oploggen.d32 and oplogbo.d32: the same operations, each in a
//             log folder of its own, every line whole and counted
//
// The folder holds the modules, kxaux32.dll and a korvanix.ini that points
// each driver at its device (the printer's COM port at a simulator); the
// devices are outside: a simulator on a pseudo-terminal, or in a test one
// on a fake port. A module of a new class joins the day with a station of
// its own (kx/testing/day/*_station.h) and its steps in checkout_day.cpp;
// a module of a class the main checkout does not use joins as a lane.
#pragma once
#include <ostream>
#include <string>

namespace kx::testing::day {

enum class Lanes { kNone, kAll };

// Runs the day in the checkout folder (native path, ending in '/'), writing
// each step and its answer, then the products found. 0 when the whole day
// passed, 1 at the first step that failed. With kAll the lanes
// (kx/testing/day/lane.h) join it; with kNone only the main checkout runs.
int runCheckoutDay(const std::string& folder, std::ostream& out, Lanes lanes = Lanes::kAll);

}  // namespace kx::testing::day
