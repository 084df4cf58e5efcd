// Stand-in for the printer maker's swmfd.dll.
#include <cstdint>
#include <cstring>

#include "kx/platform/abi.h"
#include "kx/testing/standins/swmfd_standin.h"

namespace {

using kx::testing::standins::SwmfdStandinState;

SwmfdStandinState& state() {
  static SwmfdStandinState s;
  return s;
}

void copy(char* to, std::size_t size, const char* from) {
  std::memset(to, 0, size);
  if (from != nullptr) std::strncpy(to, from, size - 1);
}

}  // namespace

extern "C" {

KX_EXPORT SwmfdStandinState* SwmfdStandin() { return &state(); }

KX_EXPORT std::int16_t KX_STDCALL SWEDA_CapturarDispositivo(std::int32_t device, std::int32_t flags,
                                                            char* name, std::int32_t size,
                                                            std::int32_t timeoutMs,
                                                            std::int32_t extra1,
                                                            std::int32_t extra2) {
  SwmfdStandinState& s = state();
  const int slot = s.captures < 2 ? s.captures : 1;
  s.capture[slot] = {device, flags, size, timeoutMs, extra1, extra2};
  ++s.captures;
  const char* file = device == 2 ? s.memoryFile : s.mfdFile;
  if (name != nullptr && size > 0) {
    std::memset(name, 0, static_cast<std::size_t>(size));
    std::strncpy(name, file, static_cast<std::size_t>(size) - 1);
  }
  if (s.during != nullptr) s.during(kx::testing::standins::kSwmfdCaptureCall, s.context);
  return device == 2 ? s.memoryAnswer : s.mfdAnswer;
}

KX_EXPORT std::int16_t KX_STDCALL SWEDA_ArquivoEletronicoCOTEPE(const char* mfd, const char* memory,
                                                                const char* target,
                                                                const char* start, const char* end,
                                                                std::int32_t last) {
  SwmfdStandinState& s = state();
  ++s.cotepes;
  copy(s.cotepeMfd, sizeof s.cotepeMfd, mfd);
  copy(s.cotepeMemory, sizeof s.cotepeMemory, memory);
  copy(s.target, sizeof s.target, target);
  copy(s.start, sizeof s.start, start);
  copy(s.end, sizeof s.end, end);
  s.cotepeLast = last;
  if (s.during != nullptr) s.during(kx::testing::standins::kSwmfdCotepeCall, s.context);
  return s.cotepeAnswer;
}

}  // extern "C"
