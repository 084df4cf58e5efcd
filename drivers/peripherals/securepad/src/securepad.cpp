/*
 * Drives the PIN pad through sitpin32.dll, which is loaded at run time, and turns the front-end's
 * messages into its calls. onMessage answers some messages itself and passes the others on only
 * while the library is bound. Password, confirmation and tracks take two messages, one to make the
 * request and one to collect the answer; the pointers in the message tell which is meant. These
 * calls run through callPad, which leaves the code in lastCode_ for the later error queries. A
 * close that arrives during a pad call is put off until the outermost call has returned.
 */
#include "securepad.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kx::securepad {
namespace {

constexpr std::size_t kTrackBuffer = 128;
constexpr std::size_t kCardTextLimit = 127;
constexpr std::size_t kMessageLimit = 16;
constexpr std::size_t kKeyLimit = 20;
// What a pad call that left its answer unreadable counts as: "Erro ao
// acessar o PinPad", never a success.
constexpr std::uint32_t kUnreadableCode = 51;

// Writes null through `proc` when the name is not found, so the caller's chain of && stops at the
// first missing call.
template <typename Proc>
bool resolve(kx::fiscal::LIBHANDLE library, const char* name, Proc* proc) {
  *proc = reinterpret_cast<Proc>(kx::fiscal::LibGetProc(library, name));
  return *proc != nullptr;
}

std::uint32_t codeOf(const char* ret) {
  const bool digits = ret[0] >= '0' && ret[0] <= '9' && ret[1] >= '0' && ret[1] <= '9';
  return digits ? static_cast<std::uint32_t>((ret[0] - '0') * 10 + (ret[1] - '0'))
                : kUnreadableCode;
}

// The first `limit` characters of a text the front-end handed (null: empty).
std::string head(const char* text, std::size_t limit, char stop = '\0') {
  // Ends at the limit, the terminator or `stop`, whichever comes first, and does not copy the
  // `stop` character.
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < limit && text[i] != '\0' && text[i] != stop; ++i) out += text[i];
  return out;
}

}  // namespace

SecurePad::~SecurePad() { freeNow(); }

bool SecurePad::bind() {
  if (library_ != nullptr) {
    freePending_ = false;  // reopened before the pad call returned: keep it
    return true;
  }
  library_ = kx::fiscal::LibLoad("sitpin32.dll");
  if (library_ == nullptr) return false;
  // Filled apart from calls_, which thus receives the complete set or nothing. On failure freeNow
  // clears library_, so a later bind loads it afresh.
  SitpinCalls c;
  const bool all = resolve(library_, "SESolicitaSenhaDedicado", &c.solicitaSenhaDedicado) &&
                   resolve(library_, "SEObtemSenha", &c.obtemSenha) &&
                   resolve(library_, "SESolicitaConf", &c.solicitaConf) &&
                   resolve(library_, "SEObtemConf", &c.obtemConf) &&
                   resolve(library_, "SEMsgPadrao", &c.msgPadrao) &&
                   resolve(library_, "SESolicitaTrilha1_2", &c.solicitaTrilha1_2) &&
                   resolve(library_, "SEObtemTrilha1_2", &c.obtemTrilha1_2) &&
                   resolve(library_, "SEFinalizar", &c.finalizar) &&
                   resolve(library_, "SESolicitaTrilhas", &c.solicitaTrilhas);
  if (!all) {
    tracef("sitpin32.dll lacks a call of the PIN pad interface");
    freeNow();
    return false;
  }
  calls_ = c;
  return true;
}

void SecurePad::release() {
  if (callDepth_ > 0) {
    freePending_ = true;
    return;
  }
  freeNow();
}

// Clearing the handle lets this run again without a second LibFree, as when the destructor follows
// a close.
void SecurePad::freeNow() {
  if (library_ != nullptr) kx::fiscal::LibFree(library_);
  library_ = nullptr;
  calls_ = SitpinCalls{};
  freePending_ = false;
}

template <typename Call>
std::int32_t SecurePad::callPad(Call call) {
  char ret[2] = {'?', '?'};
  // A counter and not a flag, because a handler run inside one pad call may start another; only
  // the outermost may free the library.
  ++callDepth_;
  call(ret);
  --callDepth_;
  lastCode_ = codeOf(ret);
  // After this the library may be gone and calls_ empty, so code that follows a callPad must check
  // before it uses either. lastCode_ is set earlier and survives.
  if (callDepth_ == 0 && freePending_) freeNow();
  return mappedResult(lastCode_);
}

std::int32_t SecurePad::onLoad(std::uint32_t) {
  settings_ = readPadSettings();
  // The settings just read, defaults included, go into the files when the EMV table is lacking.
  if (padFilesMissing()) writeFiles();
  if (bound()) {
    const auto show = calls_.msgPadrao;
    callPad([&](char* ret) { show("**  Korvanix  **", ret); });
    if (library_ != nullptr) calls_.finalizar();
  }
  return 1;
}

std::int32_t SecurePad::onOpen(std::uint32_t, const char*, DRVPARAM) {
  // A failed load is not reported here: DrvPINPAD_Abre tries again and answers -1, as do the pad
  // messages while nothing is bound.
  bind();
  return 1;
}

std::int32_t SecurePad::onClose(std::uint32_t) {
  release();
  return 1;
}

std::int32_t SecurePad::onInstall(std::uint32_t) {
  writeFiles();
  return 1;
}

std::int32_t SecurePad::onRemove(std::uint32_t) { return 1; }

void SecurePad::writeFiles() { writePadFiles(settings_); }

std::optional<std::int32_t> SecurePad::onMessage(const kx::module::Message& m) {
  switch (m.message) {
    case DrvPINPAD_Abre:
      return bind() ? 0 : -1;
    case DrvPINPAD_Consulta:
      if (auto* value = kx::module::pointerParam<std::int32_t>(m.p1)) *value = 31;
      return 0;
    case DrvPINPAD_ModoTrilhas:
      // Kept as text because the track request takes a string; it applies from the next request
      // on.
      trackMode_ = std::to_string(static_cast<std::int32_t>(m.p1));
      return 0;
    case DrvPINPAD_TextoErro:
      return textoErro(kx::module::pointerParam<char>(m.p1), m.p2);
    case DrvPINPAD_CodigoErro:
      if (auto* value = kx::module::pointerParam<std::int32_t>(m.p1)) {
        // These codes read as 0 here, but lastCode_ keeps them. After code 9 this query gives 0
        // while DrvPINPAD_TextoErro still gives the text about the CLEAR key.
        const bool quiet = lastCode_ == 9 || lastCode_ == 21 || lastCode_ == 98 || lastCode_ == 99;
        *value = quiet ? 0 : static_cast<std::int32_t>(lastCode_);
      }
      return 0;
    case DrvPINPAD_Fecha:
    case DrvPINPAD_Senha:
    case DrvPINPAD_Confirma:
    case DrvPINPAD_Mensagem:
    case DrvPINPAD_Trilhas:
      break;
    default:
      return std::nullopt;
  }
  // Messages that need the library arrive here by the break above; the others have already
  // returned.
  if (!bound()) return -1;
  switch (m.message) {
    case DrvPINPAD_Fecha:
      calls_.finalizar();
      return 0;
    case DrvPINPAD_Senha:
      return senha(kx::module::pointerParam<PINPAD_SENHA>(m.p1));
    case DrvPINPAD_Confirma:
      return confirma(kx::module::pointerParam<const char>(m.p1));
    case DrvPINPAD_Mensagem:
      return mensagem(kx::module::pointerParam<const char>(m.p1));
    // Only DrvPINPAD_Trilhas can reach this default, since the first switch lets just five
    // messages through.
    default:
      return trilhas(kx::module::pointerParam<char>(m.p1));
  }
}

std::int32_t SecurePad::senha(PINPAD_SENHA* record) {
  if (record == nullptr) return -1;
  // A record with Texto makes the request; one without it collects the answer.
  if (record->Texto != nullptr) {
    // Character 0x04 is also what trilhas puts between track 2 and track 1, so its text handed
    // back here is cut to track 2.
    const std::string card = head(record->Texto, kCardTextLimit, '\x04');
    const std::string message = head(record->Mensagem, kMessageLimit);
    const std::string key = head(record->Chave, kKeyLimit);
    const auto request = calls_.solicitaSenhaDedicado;
    return callPad([&](char* ret) { request(card.c_str(), message.c_str(), key.c_str(), ret); });
  }
  // Room for anything the library could write: two digits and 99 bytes.
  char answer[512] = {};
  const auto capture = calls_.obtemSenha;
  const std::int32_t result = callPad([&](char* ret) { capture(answer, ret); });
  answer[sizeof answer - 1] = '\0';
  // On any code but 0 the record is left as it was.
  if (lastCode_ != 0) return result;
  std::size_t length = 0;
  if (answer[0] >= '0' && answer[0] <= '9' && answer[1] >= '0' && answer[1] <= '9') {
    length = static_cast<std::size_t>((answer[0] - '0') * 10 + (answer[1] - '0'));
  }
  // Length digits that promise more than came: what came, and its length.
  const std::size_t came = answer[0] != '\0' && answer[1] != '\0' ? std::strlen(answer + 2) : 0;
  // An answer of "16" followed by ten characters gives 10, so the copy below stays within what was
  // received.
  length = std::min(length, came);
  record->Tamanho = static_cast<std::int32_t>(length);
  // Saida needs room for the length and a terminator, at most 100 bytes, as two digits cannot
  // promise more than 99.
  if (record->Saida != nullptr) {
    std::memcpy(record->Saida, answer + 2, length);
    record->Saida[length] = '\0';
  }
  return result;
}

std::int32_t SecurePad::confirma(const char* text) {
  // Text asks the question on the pad; null fetches the reply to it.
  if (text != nullptr) {
    const auto request = calls_.solicitaConf;
    return callPad([&](char* ret) { request(text, ret); });
  }
  const auto confirm = calls_.obtemConf;
  return callPad([&](char* ret) { confirm(ret); });
}

std::int32_t SecurePad::mensagem(const char* text) {
  const std::string shown = head(text, kMessageLimit);
  const auto show = calls_.msgPadrao;
  return callPad([&](char* ret) { show(shown.c_str(), ret); });
}

std::int32_t SecurePad::trilhas(char* buffer) {
  // A null buffer starts the reading in the mode set by DrvPINPAD_ModoTrilhas; a later message
  // with a buffer fetches the tracks.
  if (buffer == nullptr) {
    const auto request = calls_.solicitaTrilhas;
    return callPad([&](char* ret) { request(trackMode_.c_str(), ret); });
  }
  char track1[kTrackBuffer] = {};
  char track2[kTrackBuffer] = {};
  const auto read = calls_.obtemTrilha1_2;
  const std::int32_t result = callPad([&](char* ret) { read(track1, track2, ret); });
  if (lastCode_ != 0) return result;
  // Ends both texts by force before they are read as strings.
  track1[kTrackBuffer - 1] = '\0';
  track2[kTrackBuffer - 1] = '\0';
  // Track 2 comes first, and the separator appears only when there is a track 1. The caller's
  // buffer needs up to 256 bytes: 127, the separator, 127 and the terminator.
  std::string text = track2;
  if (track1[0] != '\0') {
    text += '\x04';
    text += track1;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return result;
}

std::int32_t SecurePad::textoErro(char* buffer, DRVPARAM size) const {
  // A negative size must stop here, because the cast below would make it huge.
  if (buffer == nullptr || size < 0) return 0;
  const std::string text = errorText(library_ != nullptr && !freePending_, lastCode_);
  // `size` counts characters without the terminator, so the buffer must hold size + 1 bytes: with
  // size 10 a longer text fills 11.
  const std::size_t copied = std::min(text.size(), static_cast<std::size_t>(size));
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<std::int32_t>(copied);
}

std::int32_t SecurePad::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  return runPadDialog(*this, kx::module::ownerWindow(parentWindow));
}

}  // namespace kx::securepad

KX_MODULE_ENTRY(kx::securepad::SecurePad)
