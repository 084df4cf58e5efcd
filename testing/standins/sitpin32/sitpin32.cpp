// Stand-in for a SiTef PIN pad interface library: scripted codes and data,
// recorded arguments.
#include <cstring>

#include "kx/platform/abi.h"
#include "kx/testing/standins/sitpin32_standin.h"

namespace {

using namespace kx::testing::standins;

SitpinStandinState makeDefault() {
  SitpinStandinState s{};
  for (auto& code : s.script.code) code[0] = code[1] = '0';
  std::strcpy(s.script.captured, "041234");
  std::strcpy(s.script.track2, "4111111111111111=3012");
  std::strcpy(s.script.track1, "B4111111111111111^TESTE^3012");
  return s;
}

SitpinStandinState& state() {
  static SitpinStandinState s = makeDefault();
  return s;
}

void run(SitpinCall call, char* ret, const char* a = nullptr, const char* b = nullptr,
         const char* c = nullptr) {
  SitpinStandinState& s = state();
  ++s.seen.count[call];
  ++s.seen.total;
  const char* args[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    char* field = s.seen.args[call][i];
    std::memset(field, 0, sizeof s.seen.args[call][i]);
    if (args[i] != nullptr) std::strncpy(field, args[i], sizeof s.seen.args[call][i] - 1);
  }
  if (s.script.during != nullptr) s.script.during(s.script.context);
  if (ret != nullptr) std::memcpy(ret, s.script.code[call], 2);
}

}  // namespace

extern "C" {

KX_EXPORT SitpinStandinState* SitpinStandin() { return &state(); }

KX_EXPORT void KX_STDCALL SESolicitaSenhaDedicado(const char* card, const char* display,
                                                  const char* key, char* ret) {
  run(kSeSolicitaSenhaDedicado, ret, card, display, key);
}
KX_EXPORT void KX_STDCALL SEObtemSenha(char* out, char* ret) {
  run(kSeObtemSenha, ret);
  std::strcpy(out, state().script.captured);
}
KX_EXPORT void KX_STDCALL SESolicitaConf(const char* text, char* ret) {
  run(kSeSolicitaConf, ret, text);
}
KX_EXPORT void KX_STDCALL SEObtemConf(char* ret) { run(kSeObtemConf, ret); }
KX_EXPORT void KX_STDCALL SEMsgPadrao(const char* text, char* ret) { run(kSeMsgPadrao, ret, text); }
KX_EXPORT void KX_STDCALL SESolicitaTrilha1_2(char* ret) { run(kSeSolicitaTrilha1_2, ret); }
KX_EXPORT void KX_STDCALL SEObtemTrilha1_2(char* track1, char* track2, char* ret) {
  run(kSeObtemTrilha1_2, ret);
  std::strcpy(track1, state().script.track1);
  std::strcpy(track2, state().script.track2);
}
KX_EXPORT void KX_STDCALL SEFinalizar() {
  ++state().seen.count[kSeFinalizar];
  ++state().seen.total;
}
KX_EXPORT void KX_STDCALL SESolicitaTrilhas(const char* mode, char* ret) {
  run(kSeSolicitaTrilhas, ret, mode);
}

}  // extern "C"
