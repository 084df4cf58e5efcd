// kxaux32: the tick counter and the two ways to wait.
//
// A deadline is a caller's 32-bit variable: a span in milliseconds before
// KXAUX_Yield arms it, the tick at which the wait ends afterwards; 0 means
// "no deadline" in both states.
#pragma once
#include <cstdint>

#include "kx/kxaux/api.h"

// The millisecond tick counter (wraps at 2^32).
KXAUX_API std::uint32_t KXAUX_CALL KXAUX_GetCurrentTime();
// set != 0: arms *deadline and returns 0. set == 0: 1 when the deadline has
// passed, else dispatches the thread's pending messages and returns 0 (or 1
// when the deadline passes meanwhile).
KXAUX_API std::int32_t KXAUX_CALL KXAUX_Yield(std::uint32_t* deadline, std::int32_t set);
// Spins for the given milliseconds without dispatching messages; returns the
// tick at the end.
KXAUX_API std::uint32_t KXAUX_CALL KXAUX_Wait(std::uint32_t milliseconds);
