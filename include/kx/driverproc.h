// The contract between a host and every module: one entry point, DriverProc,
// the seven common messages, the load record and the shared result codes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/abi.h"

extern "C" {

// p1 and p2 are pointer-sized so the same source serves 32- and 64-bit hosts;
// on the 32-bit product they are the contract's 32-bit arguments.
using DRVPARAM = std::intptr_t;

using DRIVERPROC = std::int32_t(KX_STDCALL*)(std::uint32_t driverId, std::uint32_t message,
                                             DRVPARAM p1, DRVPARAM p2);

// Every module's only export.
KX_EXPORT std::int32_t KX_STDCALL DriverProc(std::uint32_t driverId, std::uint32_t message,
                                             DRVPARAM p1, DRVPARAM p2);

enum : std::uint32_t {
  DM_LOAD = 1,
  DM_OPEN = 2,
  DM_CLOSE = 3,
  DM_FREE = 4,
  DM_CONFIGURE = 5,
  DM_INSTALL = 6,
  DM_REMOVE = 7,
  DM_USER = 0x101,  // first device-class or data message
};

// The host's idle callback, called between the polls of long waits.
using IdleProc = void(KX_STDCALL*)();

#pragma pack(push, 1)
struct DRVLOADINFO {
  std::uint32_t Size;  // 8 on the 32-bit product; not tested by modules
  IdleProc Idle;
};
#pragma pack(pop)

static_assert(offsetof(DRVLOADINFO, Size) == 0);
static_assert(offsetof(DRVLOADINFO, Idle) == 4);
static_assert(sizeof(DRVLOADINFO) == 4 + sizeof(void*));
// The contract's record is the 32-bit product's: 8 bytes.
static_assert(sizeof(void*) != 4 || sizeof(DRVLOADINFO) == 8);

// Class-message results shared by every family. -11 (no data) is named by
// the families that answer it.
enum : std::int32_t {
  DRVRET_OK = 0,
  DRVRET_ERRO = -1,
  DRVRET_SINCRONISMO = -2,
  DRVRET_TIMEOUT = -3,
  DRVRET_NAOPRONTO = -4,
  DRVRET_NAOSUPORTADO = -6,
  DRVRET_PARAMETRO = -12,
  DRVRET_SEMRECURSO = -15,
  DRVRET_BLOQUEADO = -16,
  DRVRET_CANCELADO = -17,
  DRVRET_CARTAO = -18,
};}
