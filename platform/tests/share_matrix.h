// The share-mode cases shared by the in-process and the cross-process tests.
#pragma once
#include <cstdint>
#include <string>

#include "kx/platform/file.h"

namespace kx::platform::testing::share {

constexpr std::uint32_t R = kAccessRead, W = kAccessWrite, RW = R | W;
constexpr std::uint32_t SR = kShareRead, SW = kShareWrite, SRW = SR | SW, SNONE = kShareNone;

struct ShareCase {
  std::uint32_t firstAccess, firstShare;
  std::uint32_t secondAccess, secondShare;
  bool secondOpens;
};

// Each row: a handle is open as (first), then another open asks for (second).
inline const ShareCase kMatrix[] = {
    {R, SR, R, SR, true},
    {R, SR, W, SRW, false},
    {R, SRW, W, SRW, true},
    {R, SRW, R, SW, false},
    {W, SR, R, SRW, true},
    {W, SR, W, SRW, false},
    {W, SW, W, SW, true},
    {W, SW, R, SRW, false},
    {RW, SRW, RW, SRW, true},
    {RW, SRW, R, SR, false},
    {RW, SNONE, R, SRW, false},
    {R, SR, R, SNONE, false},
    {R, SRW, RW, SRW, true},
    {RW, SR, R, SRW, true},
    {RW, SR, W, SRW, false},
    // Handles without data access neither check nor restrict.
    {0, SNONE, RW, SNONE, true},
    {RW, SNONE, 0, SNONE, true},
};

inline std::string describe(const ShareCase& c) {
  return "first " + std::to_string(c.firstAccess) + "/" + std::to_string(c.firstShare) +
         " second " + std::to_string(c.secondAccess) + "/" + std::to_string(c.secondShare);
}

}  // namespace kx::platform::testing::share
