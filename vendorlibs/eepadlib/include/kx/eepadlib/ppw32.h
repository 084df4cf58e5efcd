// The Easy Entry pad library (ppw32): its eight calls and the two request
// records it is handed. ppw32 is an outside library; this header is what
// sitpin32 and the test kit's stand-in agree on.
//
// The records are the pad library's binary contract: packed, little-endian,
// with 4-byte pointers in the 32-bit product. In a 64-bit build the pointer
// fields are pointer-sized (the stand-in uses this same header there).
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/abi.h"

namespace kx::eepad {

// Called by the pad library while it waits: pumps the thread's messages and
// answers nonzero when the wait must stop.
using PumpProc = std::int32_t(KX_STDCALL*)();

#pragma pack(push, 1)
struct PP_CARDREQ {
  std::uint16_t Length;     // 41
  std::uint16_t Reserved1;  // 0
  PumpProc Pump;
  std::uint16_t TrackMode;
  const char* Filler;       // "00000000"
  char* Track1;             // buffer A, kTrack1Size
  char* Track2;             // buffer B, kTrack2Size
  char* BufferC;            // kBufferCSize
  char* BufferD;            // kBufferDSize
  std::uint32_t Reserved2;  // 0
  std::uint16_t CardKind;   // out: 0 or 1 = magnetic
  std::uint16_t Number36;   // out
  std::uint16_t Number38;   // out: nonzero selects the VISANET banner
  std::uint8_t Number40;    // out
};

struct PP_PINREQ {
  std::uint16_t Length;  // 30
  const char* Prompt;
  std::uint16_t Reserved1;  // 0
  PumpProc Pump;
  const char* CardNumber;
  std::uint32_t Reserved2;  // 0
  std::uint16_t KeyType;    // 9, 8, 7 or 3
  const char* WorkingKey;   // 16 characters
  char* PinBlock;           // kPinBlockSize
};
#pragma pack(pop)

inline constexpr std::size_t kTrack1Size = 81;
inline constexpr std::size_t kTrack2Size = 41;
inline constexpr std::size_t kBufferCSize = 20;
inline constexpr std::size_t kBufferDSize = 31;
inline constexpr std::size_t kPinBlockSize = 20;
inline constexpr std::size_t kTypedSize = 32;

// The 32-bit layouts, as the pad library reads them.
static_assert(sizeof(void*) != 4 || sizeof(PP_CARDREQ) == 41);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Pump) == 4);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, TrackMode) == 8);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Filler) == 10);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Track1) == 14);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Track2) == 18);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, BufferC) == 22);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, BufferD) == 26);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Reserved2) == 30);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, CardKind) == 34);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Number36) == 36);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Number38) == 38);
static_assert(sizeof(void*) != 4 || offsetof(PP_CARDREQ, Number40) == 40);

static_assert(sizeof(void*) != 4 || sizeof(PP_PINREQ) == 30);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, Prompt) == 2);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, Reserved1) == 6);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, Pump) == 8);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, CardNumber) == 12);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, Reserved2) == 16);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, KeyType) == 20);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, WorkingKey) == 22);
static_assert(sizeof(void*) != 4 || offsetof(PP_PINREQ, PinBlock) == 26);

// The pad library's calls (16-bit results, 0 = success).
using PP_iOpenProc = std::int16_t(KX_STDCALL*)();
using PP_iGetCardProc = std::int16_t(KX_STDCALL*)(PP_CARDREQ* request);
using PP_iGetPINProc = std::int16_t(KX_STDCALL*)(PP_PINREQ* request);
using PP_iGetStringProc = std::int16_t(KX_STDCALL*)(const char* prompt, std::int32_t maxLength,
                                                    std::int32_t minLength, std::int32_t echo,
                                                    PumpProc pump, char* typed);
using PP_iDisplayProc = std::int16_t(KX_STDCALL*)(const char* text);
using PP_iWaitKeyProc = std::int16_t(KX_STDCALL*)(std::int32_t timeout, PumpProc pump);
using PP_iRemoveCardProc = std::int16_t(KX_STDCALL*)(const char* text, std::int32_t kind);
using PP_iCloseProc = std::int16_t(KX_STDCALL*)();

}  // namespace kx::eepad
