// The log modules' contract with the front-end: message numbers, the open
// block, the record and the status block. All three records are packed
// little-endian host records; the record's payload is reached by offset
// (see record_fields.h), as every log layout names its fields that way.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/kxaux/dates.h"

extern "C" {

struct KXRFCONTEXT;  // the front-end's store-access context (kx/storeaccess/store.h)

enum : std::uint32_t {
  DrvLOG_Abre = 0x101,
  DrvLOG_Fecha = 0x102,
  DrvLOG_Grava = 0x103,
  DrvLOG_Transfere = 0x104,
  DrvLOG_Apaga = 0x105,
  DrvLOG_Flush = 0x107,
  DrvLOG_Estado = 0x164,
  DrvLOG_AlteraData = 0x165,
  DrvLOG_Valida = 0x166,
};

// The day file could not be opened or created.
inline constexpr std::int32_t LOG_ERRO_ABERTURA = -16;

#pragma pack(push, 1)
// The open block (DrvLOG_Abre) and the date block (DrvLOG_AlteraData).
struct ABRELOG {
  const char* LogFolder;       // local or UNC path
  const char* TransferFolder;  // share or kxts:// location; null or empty: no transfer
  std::uint32_t Register;      // 0 to 999; 0 is the register-0 folder
  std::uint32_t SecondNumber;
  std::uint32_t Year;  // working date; each module reads these six bytes its own way
  std::uint8_t Month;
  std::uint8_t Day;
  KXRFCONTEXT* Context;
};

// One record. The module fills the header from Register on and Position.
struct REGLOG {
  std::int32_t Type;
  std::int32_t Number1;
  std::int32_t Number2;
  std::int32_t Register;
  std::int32_t SecondNumber;
  std::int32_t Day;
  std::int32_t Month;
  std::int32_t Year;  // modulo 100
  std::int32_t Hour;
  std::int32_t Minute;
  std::int32_t Second;
  std::uint8_t Payload1[156];
  std::int32_t Position;  // where the record's line begins in the day file
  std::uint8_t Payload2[618];
};

// The status block (DrvLOG_Estado, DrvLOG_Transfere; DrvLOG_Apaga reads it).
struct ESTADOLOG {
  std::uint32_t Register;
  std::uint32_t SecondNumber;
  REGDATA LastTransferred;  // DrvLOG_Apaga: the from-date, or 0xFFFF/0/0 for days mode
  std::uint8_t Unused1[2];
  REGDATA Limit;  // DrvLOG_Apaga: the to-date, or in days mode a 32-bit count of days
  std::uint8_t Unused2[2];
  REGHORA Time;
};
#pragma pack(pop)

static_assert(sizeof(REGLOG) == 822);
static_assert(offsetof(REGLOG, Register) == 12 && offsetof(REGLOG, Day) == 20);
static_assert(offsetof(REGLOG, Hour) == 32 && offsetof(REGLOG, Payload1) == 44);
static_assert(offsetof(REGLOG, Position) == 200 && offsetof(REGLOG, Payload2) == 204);

static_assert(sizeof(ESTADOLOG) == 23);
static_assert(offsetof(ESTADOLOG, LastTransferred) == 8 && offsetof(ESTADOLOG, Limit) == 14);
static_assert(offsetof(ESTADOLOG, Time) == 20);

// The 32-bit product's layout of the open block.
static_assert(sizeof(void*) != 4 || sizeof(ABRELOG) == 26);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, Register) == 8);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, SecondNumber) == 12);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, Year) == 16);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, Month) == 20);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, Day) == 21);
static_assert(sizeof(void*) != 4 || offsetof(ABRELOG, Context) == 22);
}
