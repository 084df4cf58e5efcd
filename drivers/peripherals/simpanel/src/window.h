/*
 * Shares the display window's control numbers and template between window.cpp and messages.cpp.
 */
#pragma once
#include <cstdint>

#include "kx/platform/dialog.h"

namespace kx::simpanel {

enum : std::int32_t { kLine1 = 101, kLine2 = 102, kColumnField = 103, kRowField = 104 };
extern const platform::DialogTemplate kWindowTemplate;

}  // namespace kx::simpanel
