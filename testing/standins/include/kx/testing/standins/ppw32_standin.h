// The test kit's stand-in for the Easy Entry pad library (ppw32.dll): the
// eight PP_i* calls, scripted by a test and recording what they were given.
// A test reaches the script through the library's PpwStandin() (the copy
// that sitpin32 bound: the same file in the same process).
#pragma once
#include <cstdint>

namespace kx::testing::standins {

enum PpwCall : int {
  kPpOpen,
  kPpGetCard,
  kPpGetPIN,
  kPpGetString,
  kPpDisplay,
  kPpWaitKey,
  kPpRemoveCard,
  kPpClose,
  kPpCallCount,
};
inline constexpr const char* kPpwCallNames[kPpCallCount] = {
    "PP_iOpen",    "PP_iGetCard", "PP_iGetPIN",     "PP_iGetString",
    "PP_iDisplay", "PP_iWaitKey", "PP_iRemoveCard", "PP_iClose"};

// Bytes the stand-in writes into one of the caller's buffers: `length` bytes
// (cut to the buffer's size), then a terminator when `terminated` and room
// is left. A full, unterminated buffer is what a careless pad library gives.
struct PpwFill {
  char bytes[96];
  std::uint32_t length;
  bool terminated;
};

struct PpwScript {
  std::int16_t result[kPpCallCount];  // each call's answer (0)
  // PP_iWaitKey's answers in order; after them result[kPpWaitKey].
  std::int16_t keys[8];
  std::uint32_t keyCount;
  // How often a waiting call (GetCard, GetPIN, GetString, WaitKey) calls the
  // pump; a nonzero pump answer ends the call with -4.
  std::uint32_t pumpCalls;
  PpwFill track1, track2, bufferC, bufferD;  // buffers A to D
  std::uint16_t cardKind, number36, number38;
  std::uint8_t number40;
  PpwFill pinBlock;
  PpwFill typed;
};

// Everything the stand-in was given, as text copied within its own bounds.
struct PpwSeen {
  std::uint32_t count[kPpCallCount];
  int order[64];  // PpwCall of each call, in order (first 64)
  std::uint32_t orderCount;
  // PP_iGetCard
  std::uint16_t cardLength, cardReserved1, trackMode;
  char filler[16];
  std::uint32_t cardReserved2;
  bool cardPump;
  // PP_iGetPIN
  std::uint16_t pinLength, pinReserved1, keyType;
  char prompt[64];
  char cardNumber[32];
  char workingKey[32];
  std::uint32_t pinReserved2;
  bool pinPump;
  // PP_iGetString
  char stringPrompt[64];
  std::int32_t stringArgs[3];
  // PP_iDisplay and PP_iRemoveCard (the last ones)
  char displayed[64];
  char removeText[64];
  std::int32_t removeKind;
  std::int32_t waitTimeout;
  std::uint32_t pumpAnswersNonzero;
};

struct PpwStandinState {
  PpwScript script;
  PpwSeen seen;
};

// The library's only extra export: the state (reset to a card read, PIN and
// typed text that succeed when the library is loaded).
using PpwStandinProc = PpwStandinState* (*)();
inline constexpr const char* kPpwStandinExport = "PpwStandin";

}  // namespace kx::testing::standins
