// The keyboard mapper's message set (device class TecladoPrincipal) and the
// window message it posts to the front-end for every key it lets through.
#pragma once
#include <cstdint>

enum : std::uint32_t {
  DrvTECLADO_Abre = 0x101,
  DrvTECLADO_Fecha = 0x102,
  DrvTECLADO_Habilita = 0x103,       // p1: nonzero installs the hook, 0 removes it
  DrvTECLADO_CarregaTabela = 0x104,  // p1: 0 reads Table from the profile first
  DrvTECLADO_DefineJanela = 0x105,   // p1: the front-end's window (0 = none)
};

// Posted with wParam kTecladoKeyParam and lParam the virtual-key code.
inline constexpr std::uint32_t WM_TECLADO = 0x0400 + 20000;
inline constexpr std::uintptr_t kTecladoKeyParam = 103;
