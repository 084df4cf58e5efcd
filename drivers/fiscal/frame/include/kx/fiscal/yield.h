// The one wait step of every long printer wait.
//
//   std::uint32_t deadline = 5000;        // a span in ms; 0 = no deadline
//   DrvYield(idle, &deadline, 1);         // arms it
//   while (!ready()) {
//     if (DrvYield(idle, &deadline, 0) == 1) return DRVRET_TIMEOUT;
//   }
#pragma once
#include <cstdint>

#include "kx/driverproc.h"

namespace kx::fiscal {

// Without an idle callback the call is KXAUX_Yield's (it pumps window
// messages). With one: set != 0 turns a nonzero span into the tick it ends
// at; set == 0 answers 1 once that tick has passed, else calls the host's
// callback once and answers 0. Ticks are compared by their signed
// difference, so a deadline across the counter's wrap ends on time.
std::int32_t DrvYield(IdleProc idle, std::uint32_t* deadline, std::int32_t set);

}  // namespace kx::fiscal
