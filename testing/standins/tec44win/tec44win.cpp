// Stand-in for Tec44Win.dll: the five display calls, reported to the test.
#include "kx/platform/abi.h"
#include "kx/platform/clock.h"
#include "kx/testing/standins/tec44win_standin.h"

namespace {

using namespace kx::testing::standins;

Tec44Standin& state() {
  static Tec44Standin s{};
  return s;
}

void run(Tec44Call call, std::int32_t row = 0, std::int32_t column = 0,
         const char* text = nullptr) {
  Tec44Standin& s = state();
  if (s.during != nullptr) s.during(s.context, call, row, column, text);
  if (s.pauseMs != 0) kx::platform::sleepMs(s.pauseMs);
}

}  // namespace

extern "C" {

KX_EXPORT Tec44Standin* Tec44StandinState() { return &state(); }

KX_EXPORT std::int32_t KX_STDCALL OpenTec44() {
  run(kTec44Open);
  return 0;
}
KX_EXPORT std::int32_t KX_STDCALL CloseTec44() {
  run(kTec44Close);
  return 0;
}
KX_EXPORT std::int32_t KX_STDCALL GoToXY(std::int32_t row, std::int32_t column) {
  run(kTec44GoToXY, row, column);
  return 0;
}
KX_EXPORT std::int32_t KX_STDCALL DispStr(const char* text) {
  run(kTec44DispStr, 0, 0, text);
  return 0;
}
KX_EXPORT std::int32_t KX_STDCALL FormFeed() {
  run(kTec44FormFeed);
  return 0;
}
}
