// The checkout-scale message set (device class BalancaDeCaixa).
#pragma once
#include <cstdint>

enum : std::uint32_t {
  DrvBALANCA_Abre = 0x101,
  DrvBALANCA_Fecha = 0x102,
  DrvBALANCA_Habilita = 0x10a,
  DrvBALANCA_Reservado10B = 0x10b,
  DrvBALANCA_Consulta = 0x10c,
  DrvBALANCA_LePeso = 0x10d,
  DrvBALANCA_Limpa = 0x10e,
};

// What DrvBALANCA_LePeso answers; -1 is a frame of the wrong form (or, in
// some drivers, a port that is not open).
enum : std::int32_t {
  PESO_ESTAVEL = 0,
  PESO_INSTAVEL = 1,
  PESO_NNNNN = 2,
  PESO_SSSSS = 3,
  PESO_ZERO = 4,
};
