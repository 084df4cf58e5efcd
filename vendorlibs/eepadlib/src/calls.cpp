// The pad operations behind the SE* calls.
#include <cstdio>
#include <cstring>
#include <string>

#include "eepad.h"
#include "kx/platform/messages.h"

namespace kx::eepad {
namespace {

// What the pad library left in one of its buffers, never read past its size
// (a full buffer has no terminator).
std::string filled(const char* buffer, std::size_t size) {
  return std::string(buffer, strnlen(buffer, size));
}

// Returns either a literal or the caller's buffer, so that buffer must outlive the use of the
// result. The longest error text is 32 characters plus its terminator.
const char* removalText(std::int16_t r, std::uint16_t number38, char* text, std::size_t size) {
  switch (r) {
    case 0:
      return number38 != 0 ? "***VISANET***" : "    Obrigado";
    case -4:
      return "    OPERACAO    \r   CANCELADA";
    case -44:
      return "CARTAO VENCIDO";
    case -40:
    case -41:
    case -46:
    case -49:
    case -105:
    case -158:
      return "     CARTAO     \r   NAO ACEITO";
    default:
      std::snprintf(text, size, "  ERRO (%d)  \r TENTE DE NOVO", static_cast<int>(r));
      return text;
  }
}

// Only meaningful once isPinKey() has accepted the key: the final 3 then stands for "50".
std::uint16_t keyType(std::string_view key) {
  if (key.starts_with("01")) return 9;
  if (key.starts_with("02")) return 8;
  if (key.starts_with("03")) return 7;
  return 3;
}

bool isPinKey(std::string_view key) {
  return key.starts_with("01") || key.starts_with("02") || key.starts_with("03") ||
         key.starts_with("50");
}

// Puts a two-digit length before the data, so 8 characters "12345678" become "0812345678". The
// remainder keeps the prefix at two digits.
std::string withLength(const std::string& data) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(data.size() % 100));
  return digits + data;
}

}  // namespace

// The callback gets no context argument, so it reaches the state through eepad(). The flag is read
// after the queue is drained, so a message that sets it ends the wait in this same call.
std::int32_t KX_STDCALL Eepad::pump() {
  kx::platform::Message message;
  while (kx::platform::peekMessage(&message, true)) kx::platform::dispatchMessage(message);
  return eepad().abort_ ? 1 : 0;
}

// The first failed write turns logging off, so later calls don't retry the file; the result is
// still converted.
Code Eepad::logged(const char* function, std::int16_t result) {
  if (logging_ && !writeCallLog(function, result)) logging_ = false;
  return resultCode(result);
}

const char* Eepad::prompt() const { return display_.empty() ? "Digite a senha" : display_.c_str(); }

Code Eepad::readCard(std::string* track1, std::string* track2) {
  abort_ = false;
  const Code opened = logged("PP_iOpen", pad_.open());
  if (opened != kOk) return opened;

  char a[kTrack1Size] = {};
  char b[kTrack2Size] = {};
  char c[kBufferCSize] = {};
  char d[kBufferDSize] = {};
  static constexpr char kFiller[] = "00000000";
  PP_CARDREQ request{};
  // The 32-bit record size, written as a number because sizeof grows with the pointers in a 64-bit
  // build.
  request.Length = 41;
  request.Pump = &Eepad::pump;
  request.TrackMode = trackMode_;
  request.Filler = kFiller;
  request.Track1 = a;
  request.Track2 = b;
  request.BufferC = c;
  request.BufferD = d;
  const std::int16_t r = pad_.getCard(&request);
  const Code code = logged("PP_iGetCard", r);

  char text[48];
  const char* shown = removalText(r, request.Number38, text, sizeof text);
  // Runs after a failed read too, so the card is handed back with a text matching the outcome. The
  // results of removal and closing are logged but don't replace the read's code.
  logged("PP_iRemoveCard", pad_.removeCard(shown, r != 0 ? 5 : 1));
  logged("PP_iClose", pad_.close());

  if (r != 0) return code;
  *track2 = filled(b, sizeof b);
  // A successful read without track 2 still fails, and track1 is then left untouched.
  if (track2->empty()) return kNoTrack;
  if (request.CardKind == 0 || request.CardKind == 1) {
    *track1 = filled(a, sizeof a);
  } else {
    *track1 = builtTrack1(filled(c, sizeof c), filled(d, sizeof d), request.CardKind,
                          request.Number36, request.Number38, request.Number40);
  }
  return kOk;
}

void Eepad::requestPin(const char* cardText, const char* displayText, const char* keyField) {
  // Drops a single leading non-digit: ";123" becomes "123", but ";;123" keeps one ";".
  if (cardText != nullptr && *cardText != '\0' && (*cardText < '0' || *cardText > '9')) ++cardText;
  cardText_.assign(cardText);
  keyField_.assign(keyField);
  display_.assign(displayText);
}

// Uses what requestPin() stored. `out` is written only when the pad answers 0.
Code Eepad::capture(std::string* out) {
  const Code opened = logged("PP_iOpen", pad_.open());
  if (opened != kOk) return opened;
  Code code;
  const std::string_view key = keyField_.view();
  if (isPinKey(key)) {
    // The card number: at most 19 characters, cut at the first '='.
    std::string number(cardText_.view().substr(0, 19));
    // Without an '=', find() gives npos and the whole number stays.
    number = number.substr(0, number.find('='));
    // The working key: characters 3 to 18 of the key field.
    const std::string workingKey(key.size() > 2 ? key.substr(2, 16) : std::string_view());
    char block[kPinBlockSize + 1] = {};
    PP_PINREQ request{};
    request.Length = 30;
    request.Prompt = prompt();
    request.Pump = &Eepad::pump;
    request.CardNumber = number.c_str();
    request.KeyType = keyType(key);
    request.WorkingKey = workingKey.c_str();
    request.PinBlock = block;
    // Cleared just before the wait, so an earlier abort can't cancel this entry.
    abort_ = false;
    const std::int16_t r = pad_.getPin(&request);
    code = logged("PP_iGetPIN", r);
    if (r == 0) {
      // Characters 19 and 20 of the key field go over offset 16; the output
      // ends after them (or sooner, where a shorter output or key ends).
      block[kPinBlockSize] = '\0';
      // A key field of 18 characters, such as requestPinFromBlock() builds, has neither character,
      // so the text ends at offset 16 and a full block comes out as "16" plus 16 characters.
      block[16] = key.size() > 18 ? key[18] : '\0';
      block[17] = key.size() > 19 ? key[19] : '\0';
      block[18] = '\0';
      *out = withLength(std::string(block, strnlen(block, 18)));
    }
  } else {
    char typed[kTypedSize + 1] = {};
    abort_ = false;
    const std::int16_t r = pad_.getString(prompt(), 8, 0, 1, &Eepad::pump, typed);
    code = logged("PP_iGetString", r);
    if (r == 0) *out = withLength(filled(typed, kTypedSize));
  }
  logged("PP_iClose", pad_.close());
  return code;
}

Code Eepad::confirm() {
  const Code opened = logged("PP_iOpen", pad_.open());
  if (opened != kOk) return opened;
  const Code shown = logged("PP_iDisplay", pad_.display(display_.c_str()));
  if (shown != kOk) return shown;
  abort_ = false;
  std::int16_t key = 0;
  // Positive answers are logged and the wait starts again; 0 confirms and a negative one ends it
  // with its own code.
  do {
    key = pad_.waitKey(-1, &Eepad::pump);
    logged("PP_iWaitKey", key);
  } while (key > 0);
  const Code code = key == 0 ? kOk : resultCode(key);
  logged("PP_iClose", pad_.close());
  return code;
}

// Leaves display_ alone, so a stored prompt survives, and returns without waiting for a key.
Code Eepad::showMessage(const char* text) {
  const Code opened = logged("PP_iOpen", pad_.open());
  if (opened != kOk) return opened;
  const Code shown = logged("PP_iDisplay", pad_.display(text != nullptr ? text : ""));
  if (shown != kOk) return shown;
  logged("PP_iClose", pad_.close());
  return kOk;
}

}  // namespace kx::eepad
