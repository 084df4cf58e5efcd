// Stand-in for the Easy Entry pad library: answers as scripted, fills the
// caller's buffers and records every field it is handed.
#include <cstdint>
#include <cstring>

#include "kx/eepadlib/ppw32.h"
#include "kx/platform/abi.h"
#include "kx/testing/standins/ppw32_standin.h"

namespace {

using namespace kx::testing::standins;
using kx::eepad::PP_CARDREQ;
using kx::eepad::PP_PINREQ;
using kx::eepad::PumpProc;

void setFill(PpwFill* fill, const char* text) {
  *fill = PpwFill{};
  fill->length = static_cast<std::uint32_t>(std::strlen(text));
  std::memcpy(fill->bytes, text, fill->length);
  fill->terminated = true;
}

PpwStandinState makeDefault() {
  PpwStandinState state{};
  setFill(&state.script.track1, "B4111111111111111^CLIENTE/TESTE^30121010000000000000");
  setFill(&state.script.track2, "4111111111111111=30121010000000000000");
  setFill(&state.script.pinBlock, "0123456789ABCDEF");
  setFill(&state.script.typed, "1234");
  state.script.cardKind = 1;
  return state;
}

PpwStandinState& state() {
  static PpwStandinState s = makeDefault();
  return s;
}

void note(PpwCall call) {
  PpwSeen& seen = state().seen;
  ++seen.count[call];
  if (seen.orderCount < 64) seen.order[seen.orderCount++] = call;
}

// A caller's text, read as a C string (as the pad library reads it) and kept
// within the record's field.
template <std::size_t N>
void keep(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  std::memcpy(field, text, length < N - 1 ? length : N - 1);
}

void fill(char* buffer, std::size_t size, const PpwFill& with) {
  const std::size_t length = with.length < size ? with.length : size;
  std::memcpy(buffer, with.bytes, length);
  if (with.terminated && length < size) buffer[length] = '\0';
}

// The wait: the pump is called as scripted; a nonzero answer stops it.
bool waitStopped(PumpProc pump) {
  if (pump == nullptr) return false;
  for (std::uint32_t i = 0; i < state().script.pumpCalls; ++i) {
    if (pump() != 0) {
      ++state().seen.pumpAnswersNonzero;
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" {

KX_EXPORT PpwStandinState* PpwStandin() { return &state(); }

KX_EXPORT std::int16_t KX_STDCALL PP_iOpen() {
  note(kPpOpen);
  return state().script.result[kPpOpen];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iGetCard(PP_CARDREQ* request) {
  note(kPpGetCard);
  PpwSeen& seen = state().seen;
  const PpwScript& script = state().script;
  seen.cardLength = request->Length;
  seen.cardReserved1 = request->Reserved1;
  seen.trackMode = request->TrackMode;
  keep(seen.filler, request->Filler);
  seen.cardReserved2 = request->Reserved2;
  seen.cardPump = request->Pump != nullptr;
  if (waitStopped(request->Pump)) return -4;
  fill(request->Track1, kx::eepad::kTrack1Size, script.track1);
  fill(request->Track2, kx::eepad::kTrack2Size, script.track2);
  fill(request->BufferC, kx::eepad::kBufferCSize, script.bufferC);
  fill(request->BufferD, kx::eepad::kBufferDSize, script.bufferD);
  request->CardKind = script.cardKind;
  request->Number36 = script.number36;
  request->Number38 = script.number38;
  request->Number40 = script.number40;
  return script.result[kPpGetCard];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iGetPIN(PP_PINREQ* request) {
  note(kPpGetPIN);
  PpwSeen& seen = state().seen;
  seen.pinLength = request->Length;
  seen.pinReserved1 = request->Reserved1;
  seen.pinReserved2 = request->Reserved2;
  seen.keyType = request->KeyType;
  keep(seen.prompt, request->Prompt);
  keep(seen.cardNumber, request->CardNumber);
  keep(seen.workingKey, request->WorkingKey);
  seen.pinPump = request->Pump != nullptr;
  if (waitStopped(request->Pump)) return -4;
  fill(request->PinBlock, kx::eepad::kPinBlockSize, state().script.pinBlock);
  return state().script.result[kPpGetPIN];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iGetString(const char* prompt, std::int32_t maxLength,
                                                std::int32_t minLength, std::int32_t echo,
                                                PumpProc pump, char* typed) {
  note(kPpGetString);
  PpwSeen& seen = state().seen;
  keep(seen.stringPrompt, prompt);
  seen.stringArgs[0] = maxLength;
  seen.stringArgs[1] = minLength;
  seen.stringArgs[2] = echo;
  if (waitStopped(pump)) return -4;
  fill(typed, kx::eepad::kTypedSize, state().script.typed);
  return state().script.result[kPpGetString];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iDisplay(const char* text) {
  note(kPpDisplay);
  keep(state().seen.displayed, text);
  return state().script.result[kPpDisplay];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iWaitKey(std::int32_t timeout, PumpProc pump) {
  note(kPpWaitKey);
  PpwScript& script = state().script;
  state().seen.waitTimeout = timeout;
  if (waitStopped(pump)) return -4;
  if (script.keyCount > 0) {
    const std::int16_t key = script.keys[0];
    std::memmove(script.keys, script.keys + 1, sizeof script.keys - sizeof script.keys[0]);
    --script.keyCount;
    return key;
  }
  return script.result[kPpWaitKey];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iRemoveCard(const char* text, std::int32_t kind) {
  note(kPpRemoveCard);
  keep(state().seen.removeText, text);
  state().seen.removeKind = kind;
  return state().script.result[kPpRemoveCard];
}

KX_EXPORT std::int16_t KX_STDCALL PP_iClose() {
  note(kPpClose);
  return state().script.result[kPpClose];
}

}  // extern "C"
