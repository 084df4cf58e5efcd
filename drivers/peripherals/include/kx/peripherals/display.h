// The display message set (device classes DisplayOperador and
// DisplayCliente): two-line text displays.
#pragma once
#include <cstdint>

enum : std::uint32_t {
  DrvDISPLAY_Abre = 0x101,
  DrvDISPLAY_Fecha = 0x102,
  DrvDISPLAY_Dimensao = 0x103,   // p1 low word: 1 columns, 2 rows
  DrvDISPLAY_Cursor = 0x104,     // p1 low word: mask (1 cursor, 4 blink); high word: on
  DrvDISPLAY_Posiciona = 0x105,  // p1 low word: column, high word: row (1-based; 0 keeps)
  DrvDISPLAY_Limpa = 0x106,
  DrvDISPLAY_Escreve = 0x107,  // p1 text; p2 as DrvDISPLAY_Posiciona's p1
};

enum : std::int32_t {
  DISPLAY_OK = 0,
  DISPLAY_FALHA = -1,
  DISPLAY_FORADAFAIXA = -12,  // a position or a dimension out of range
  DISPLAY_JAABERTO = -16,     // already open
};

// DrvDISPLAY_Dimensao's p1, DrvDISPLAY_Cursor's mask bits.
enum : std::uint16_t {
  DISPLAY_COLUNAS = 1,
  DISPLAY_LINHAS = 2,
  DISPLAY_CURSOR = 1,
  DISPLAY_PISCA = 4,
};
