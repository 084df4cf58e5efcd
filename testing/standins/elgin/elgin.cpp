// Stand-in for the printer maker's elgin.dll.
#include <cstdint>
#include <cstring>

#include "kx/platform/abi.h"
#include "kx/testing/standins/elgin_standin.h"

namespace {

using kx::testing::standins::ElginStandinState;

// One shared object, so what a test sets through ElginStandin() is what the exported call uses.
ElginStandinState& state() {
  static ElginStandinState s;
  return s;
}

}  // namespace

extern "C" {

KX_EXPORT ElginStandinState* ElginStandin() { return &state(); }

KX_EXPORT std::int32_t KX_STDCALL RFD_ConvertedaMFD(const char* reduction) {
  ElginStandinState& s = state();
  ++s.calls;
  // Clearing first and copying one byte less than the buffer keeps the text terminated; null
  // leaves it empty.
  std::memset(s.reduction, 0, sizeof s.reduction);
  if (reduction != nullptr) std::strncpy(s.reduction, reduction, sizeof s.reduction - 1);
  if (s.during != nullptr) s.during(s.reduction, s.context);
  return s.answer;
}

}  // extern "C"
