// The calls of tefsock32.dll, the SiTef transaction client: one TCP
// connection per process to the SiTef server, frames with a one-byte
// sequence number kept in "tefsock32.Nid" in the TEMP folder.
//
// The protocol has no encryption and no authentication; the optional scramble
// hides nothing from anyone who has this library. Run it only over a network
// the shop trusts.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

KX_EXTERN_C {
  // 0 connected (or already); -1 sockets unavailable; -2 no socket; -3 the
  // host is unknown or the connect failed.
  KX_EXPORT std::int32_t KX_STDCALL ConectaSiTef(const char* host, const char* estabelecimento,
                                                 std::int16_t terminal, std::int16_t criptografa);
  // 0 sent; -1 not connected; -2 no memory (or a payload too long for a
  // frame); -3 send failed; -7 establishment code not valid.
  KX_EXPORT std::int32_t KX_STDCALL EnviaTrnSiTef(std::uint8_t funcao, std::int16_t valorA,
                                                  std::int16_t valorB, char* dados,
                                                  std::uint16_t tamanho, const char* campo8);
  // The reply's payload length when one is complete and accepted; 0 not yet
  // (or dropped); -1 not connected or connection lost; -2 no memory.
  KX_EXPORT std::int32_t KX_STDCALL RecebeTrnSiTef(char* buffer, std::uint16_t tamanho,
                                                   std::int16_t* codigo, std::int16_t* valor);
  KX_EXPORT std::int32_t KX_STDCALL EnviaFimTrnSiTef(std::uint8_t tipo, std::int16_t valorA,
                                                     const char* campo8, const char* texto4,
                                                     const char* texto2, const char* texto6);
  KX_EXPORT std::int32_t KX_STDCALL EnviaFimTrnSiTefZ(std::uint8_t tipo, std::uint8_t funcao,
                                                      std::int16_t valorA, const char* dados,
                                                      std::uint16_t tamanho, const char* campo8);
  // 1 a reply with the current sequence number; 0 another or not complete.
  KX_EXPORT std::int32_t KX_STDCALL RecebeFimTrnSiTef();
  // Undoes the last transaction of the sequence-number file; 0 without
  // sending when it holds none.
  KX_EXPORT std::int32_t KX_STDCALL EnviaDesfazimentoSiTef(
      std::uint8_t funcao, std::int16_t valorA, std::int16_t valorB, char* dados,
      std::uint16_t tamanho, const char* campo8);
  // 1 the undo's reply; 0 another, not complete or nothing to undo.
  KX_EXPORT std::int32_t KX_STDCALL RecebeRespostaDesfazimento();
  KX_EXPORT std::int32_t KX_STDCALL DesconectaSiTef();
  // DesconectaSiTef under its second name.
  KX_EXPORT std::int32_t KX_STDCALL DisconectaSiTef();
}

// The same calls as pointers, for callers that load the library by name.
namespace kx::tefsock32 {
using ConectaProc = decltype(&ConectaSiTef);
using EnviaTrnProc = decltype(&EnviaTrnSiTef);
using RecebeTrnProc = decltype(&RecebeTrnSiTef);
using EnviaFimProc = decltype(&EnviaFimTrnSiTef);
using EnviaFimZProc = decltype(&EnviaFimTrnSiTefZ);
using RecebeProc = decltype(&RecebeFimTrnSiTef);
using EnviaDesfazProc = decltype(&EnviaDesfazimentoSiTef);
}  // namespace kx::tefsock32
