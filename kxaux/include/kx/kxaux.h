// kxaux32: the auxiliary library's exports. One header per area; this one
// gathers them for callers.
#pragma once
#include "kx/kxaux/api.h"
#include "kx/kxaux/comm.h"
#include "kx/kxaux/dates.h"
#include "kx/kxaux/digits.h"
#include "kx/kxaux/logs.h"
#include "kx/kxaux/misc.h"
#include "kx/kxaux/numbers.h"
#include "kx/kxaux/profile.h"
#include "kx/kxaux/time.h"
