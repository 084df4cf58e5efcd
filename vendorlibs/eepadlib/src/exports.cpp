// The SiTef PIN pad interface: every call but SEFinalizar answers through
// its last argument, two digits without a terminator.
#include <cstring>
#include <string>

#include "eepad.h"
#include "kx/eepadlib/sitpin32.h"

namespace {

using kx::eepad::Code;
using kx::eepad::eepad;

// Replaces the "00" that begin has already written, which is why the request calls below need no
// answer of their own.
void answer(char* ret, const Code& code) {
  if (ret == nullptr) return;
  ret[0] = code[0];
  ret[1] = code[1];
}

// The extra byte takes the terminator along, so the caller's buffer must hold the text and one
// byte more.
void copyOut(char* out, const std::string& text) {
  if (out == nullptr) return;
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" {

KX_EXPORT void KX_STDCALL SESolicitaTrilha1_2(char* ret) {
  if (eepad().begin(ret)) eepad().requestTracks(0);
}

KX_EXPORT void KX_STDCALL SESolicitaTrilhas(const char* mode, char* ret) {
  if (!eepad().begin(ret)) return;
  const char first = mode != nullptr ? mode[0] : '\0';
  // Only the first character counts: "2x" gives 2, while "3", an empty text or null gives 0.
  eepad().requestTracks(first == '1' ? 1 : first == '2' ? 2 : 0);
}

KX_EXPORT void KX_STDCALL SEObtemTrilha1_2(char* track1, char* track2, char* ret) {
  if (!eepad().begin(ret)) return;
  std::string t1;
  std::string t2;
  const Code code = eepad().readCard(&t1, &t2);
  // On any other code the caller's track buffers stay as they were.
  if (code == kx::eepad::kOk) {
    copyOut(track1, t1);
    copyOut(track2, t2);
  }
  answer(ret, code);
}

KX_EXPORT void KX_STDCALL SESolicitaSenhaDedicado(const char* cardText, const char* displayText,
                                                  const char* keyField, char* ret) {
  // The "00" here says only that the pad library is bound; the outcome of the PIN entry comes from
  // the later SEObtem call.
  if (eepad().begin(ret)) eepad().requestPin(cardText, displayText, keyField);
}

KX_EXPORT void KX_STDCALL SESolicitaSenhaProprietaria(const char* block, const char* displayText,
                                                      char* ret) {
  if (eepad().begin(ret)) eepad().requestPinFromBlock(block, displayText);
}

KX_EXPORT void KX_STDCALL SEObtemSenha(char* out, char* ret) {
  if (!eepad().begin(ret)) return;
  std::string captured;
  const Code code = eepad().capture(&captured);
  if (code == kx::eepad::kOk) copyOut(out, captured);
  answer(ret, code);
}

// A capture of "180123456789ABCDEFXY" reaches the caller as "0123456789ABCDEF", without the length
// 18 and the tail XY. A capture of two characters or fewer gives an empty text, still with "00".
KX_EXPORT void KX_STDCALL SEObtemSenhaProprietaria(char* out, char* ret) {
  if (!eepad().begin(ret)) return;
  std::string captured;
  const Code code = eepad().capture(&captured);
  // The 16 characters after the length digits, or fewer when the capture
  // gave fewer.
  if (code == kx::eepad::kOk) copyOut(out, captured.size() > 2 ? captured.substr(2, 16) : "");
  answer(ret, code);
}

KX_EXPORT void KX_STDCALL SESolicitaConf(const char* text, char* ret) {
  // The text is copied, cut to 33 characters, so it need not outlive this call; null stores an
  // empty text.
  if (eepad().begin(ret)) eepad().requestConfirmation(text);
}

// Shares its stored text with SESolicitaConf, so whichever of the two is called last decides what
// is shown.
KX_EXPORT void KX_STDCALL SESolicitaConf2Linhas(const char* text, char* ret) {
  if (eepad().begin(ret)) eepad().requestConfirmation(text);
}

KX_EXPORT void KX_STDCALL SEObtemConf(char* ret) {
  if (eepad().begin(ret)) answer(ret, eepad().confirm());
}

KX_EXPORT void KX_STDCALL SEMsgPadrao(const char* text, char* ret) {
  if (eepad().begin(ret)) answer(ret, eepad().showMessage(text));
}

KX_EXPORT void KX_STDCALL SEConfigDedicado(std::int32_t, std::int32_t, char* ret) {
  // The two numbers are ignored; the answer tells only whether the pad library is bound.
  eepad().begin(ret);
}

KX_EXPORT void KX_STDCALL SEFullConfigDedicado(std::int32_t, std::int32_t, std::int32_t,
                                               char* ret) {
  eepad().begin(ret);
}

// Needs no bound library and only raises the abort flag; it does not close the pad itself.
KX_EXPORT void KX_STDCALL SEFinalizar() { eepad().finish(); }

}  // extern "C"
