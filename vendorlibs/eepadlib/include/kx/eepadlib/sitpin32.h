// The SiTef PIN pad interface as sitpin32.dll exports it. `ret` receives the
// two-digit RetornoSE, without a terminator; SEFinalizar answers nothing.
#pragma once
#include <cstdint>

#include "kx/platform/abi.h"

extern "C" {

KX_EXPORT void KX_STDCALL SESolicitaTrilha1_2(char* ret);
KX_EXPORT void KX_STDCALL SESolicitaTrilhas(const char* mode, char* ret);
KX_EXPORT void KX_STDCALL SEObtemTrilha1_2(char* track1, char* track2, char* ret);
// The start of keyField decides what is asked for later: 01, 02, 03 or 50 leads to a PIN block
// request, anything else to at most 8 typed characters. One leading non-digit of cardText is
// skipped.
KX_EXPORT void KX_STDCALL SESolicitaSenhaDedicado(const char* cardText, const char* displayText,
                                                  const char* keyField, char* ret);
// The block's 40 hexadecimal digits carry both the card text and the key field. A short or
// malformed block is not refused, since each bad digit counts as 0, and the key field built from
// it starts with "50".
KX_EXPORT void KX_STDCALL SESolicitaSenhaProprietaria(const char* block, const char* displayText,
                                                      char* ret);
KX_EXPORT void KX_STDCALL SEObtemSenha(char* out, char* ret);
KX_EXPORT void KX_STDCALL SEObtemSenhaProprietaria(char* out, char* ret);
KX_EXPORT void KX_STDCALL SESolicitaConf(const char* text, char* ret);
KX_EXPORT void KX_STDCALL SESolicitaConf2Linhas(const char* text, char* ret);
KX_EXPORT void KX_STDCALL SEObtemConf(char* ret);
KX_EXPORT void KX_STDCALL SEMsgPadrao(const char* text, char* ret);
KX_EXPORT void KX_STDCALL SEConfigDedicado(std::int32_t first, std::int32_t second, char* ret);
KX_EXPORT void KX_STDCALL SEFullConfigDedicado(std::int32_t first, std::int32_t second,
                                               std::int32_t third, char* ret);
KX_EXPORT void KX_STDCALL SEFinalizar();
}
