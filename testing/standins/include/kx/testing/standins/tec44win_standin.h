// The test kit's stand-in for Tec44Win.dll, the older Gertec keyboard's
// display library: the five calls, each reported to the test (which may
// record it, or hold it to make the call slow) and optionally followed by
// a pause on the platform's clock.
#pragma once
#include <cstdint>

namespace kx::testing::standins {

enum Tec44Call : std::int32_t {
  kTec44Open = 0,
  kTec44Close = 1,
  kTec44GoToXY = 2,
  kTec44DispStr = 3,
  kTec44FormFeed = 4,
};

struct Tec44Standin {
  // Called at every call, on the caller's thread: row, column and text as
  // given (0 and null where the call has none).
  void (*during)(void* context, Tec44Call call, std::int32_t row, std::int32_t column,
                 const char* text);
  void* context;
  std::uint32_t pauseMs;  // after each call
};

// The control function the stand-in exports (C convention).
using Tec44StandinProc = Tec44Standin* (*)();

}  // namespace kx::testing::standins
