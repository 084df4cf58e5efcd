// The PIN pad message set (device class PinPad) and its host record.
#pragma once
#include <cstddef>
#include <cstdint>

enum : std::uint32_t {
  DrvPINPAD_Abre = 0x101,
  DrvPINPAD_Fecha = 0x102,
  DrvPINPAD_Senha = 0x164,
  DrvPINPAD_Confirma = 0x165,
  DrvPINPAD_Mensagem = 0x166,
  DrvPINPAD_Trilhas = 0x167,
  DrvPINPAD_Consulta = 0x168,
  DrvPINPAD_ModoTrilhas = 0x169,
  DrvPINPAD_TextoErro = 0x16a,
  DrvPINPAD_CodigoErro = 0x16b,
};

// DrvPINPAD_Senha's record: 32-bit fields in the product; pointer-sized
// pointers in a 64-bit build.
#pragma pack(push, 1)
struct PINPAD_SENHA {
  char* Saida;           // out: the captured data
  std::int32_t Tamanho;  // out: its length
  const char* Texto;     // the card text of a PIN request; null: a capture
  const char* Mensagem;  // shown during the capture (first 16 characters)
  const char* Chave;     // the request's key field (first 20 characters)
};
#pragma pack(pop)

static_assert(sizeof(void*) != 4 || sizeof(PINPAD_SENHA) == 20);
static_assert(offsetof(PINPAD_SENHA, Saida) == 0);
static_assert(sizeof(void*) != 4 || offsetof(PINPAD_SENHA, Tamanho) == 4);
static_assert(sizeof(void*) != 4 || offsetof(PINPAD_SENHA, Texto) == 8);
static_assert(sizeof(void*) != 4 || offsetof(PINPAD_SENHA, Mensagem) == 12);
static_assert(sizeof(void*) != 4 || offsetof(PINPAD_SENHA, Chave) == 16);
