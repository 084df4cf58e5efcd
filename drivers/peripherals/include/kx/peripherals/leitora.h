// The reader message set (device classes CMC7 and LeitoraDeBarras).
#pragma once
#include <cstdint>

enum : std::uint32_t {
  DrvLEITORA_Abre = 0x101,
  DrvLEITORA_Fecha = 0x102,
  DrvLEITORA_Habilita = 0x10a,
  DrvLEITORA_Consulta = 0x10c,
  DrvLEITORA_Le = 0x10d,
  DrvLEITORA_Limpa = 0x10e,
  DrvLEITORA_LeCodigo = 0x111,
};

// No read is waiting (or the reader is not enabled).
enum : std::int32_t { LEITORA_SEMDADOS = -11 };
