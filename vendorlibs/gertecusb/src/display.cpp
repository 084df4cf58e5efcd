// The display calls.
#include <algorithm>
#include <cstring>
#include <vector>

#include "debug_file.h"
#include "kx/gertecusb/api.h"
#include "library.h"

namespace kx::gertecusb {
namespace {

enum : std::uint8_t {
  kBackSpace = 17,
  kLineFeed = 18,
  kCarRet = 19,
  kFormFeed = 20,
  kClearLine1 = 21,
  kClearLine2 = 22,
  kGoToXY = 23,
  kShowCharacter = 24,
  kShowText = 25,
  kInstruction = 26,
  kSpecialChar = 27,
  kSetBright = 28,
  kEnableLcd = 29,
  kCursorMode = 31,
  kSelectDisplayUsb = 48,
};

// A text of 47 characters goes over USB as parts of 20, 20 and 7.
constexpr std::size_t kTextLimit = 47;
constexpr std::size_t kChunk = 20;

// Only the letters a to z are raised; accented letters and other bytes pass unchanged.
std::uint8_t shown(char ch) {
  if (library().upperCase && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return static_cast<std::uint8_t>(ch);
}

std::int32_t plainCommand(std::uint8_t usb, std::uint8_t ps2) {
  if (library().usb.available()) return usbCommand(usb, {});
  return ps2Display({ps2});
}

// Both routes record the choice in displaySelected, which the controller route uses to decide
// whether a text needs framing. USB sends its command on every call, while the controller gets a
// byte only when the state changes.
std::int32_t selectDisplay(std::uint8_t usb, std::int32_t on) {
  Library& lib = library();
  if (lib.usb.available()) {
    const std::int32_t written = usbCommand(usb, {static_cast<std::uint8_t>(on != 0)});
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    lib.displaySelected = on != 0;
    return written;
  }
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  const bool wanted = on != 0;
  // Nothing to send: the keyboard is already in this mode, and the answer only tells whether the
  // port is open.
  if (wanted == lib.displaySelected) return lib.ps2.isOpen() ? 1 : 0;
  // Recorded before the port is checked, so the choice is kept even while the port is closed.
  lib.displaySelected = wanted;
  if (!lib.ps2.isOpen()) return 0;
  lib.ps2.send(wanted ? kSelectDisplay : kKeyboardMode);
  return 1;
}

}  // namespace
}  // namespace kx::gertecusb

using namespace kx::gertecusb;

std::int32_t KX_STDCALL DispStr(const char* text) {
  if (text == nullptr) return 0;
  debugLine("Inicio da Funcao DispStr\n");
  debugLine(text);
  const std::size_t length = std::min(std::strlen(text), kTextLimit);
  std::vector<std::uint8_t> bytes(length);
  std::transform(text, text + length, bytes.begin(), shown);
  if (library().usb.available()) {
    debugLine("Envia String => HIDEnviaPacote\n");
    std::int32_t written = 0;
    // An empty text never enters the loop and answers 0.
    for (std::size_t at = 0; at < length; at += kChunk) {
      written = usbCommand(kShowText, bytes.data() + at, std::min(kChunk, length - at));
    }
    return written;
  }
  debugLine("IsTecUsb = 0\n");
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  if (!lib.ps2.isOpen()) return 0;
  const std::size_t all = std::strlen(text);
  // With the display not selected, the text is framed: display on, characters, back to keyboard
  // mode. Without the last byte the keyboard would stay on the display. The lock is held
  // throughout, so another caller that takes it cannot put its bytes inside the frame.
  if (!lib.displaySelected) lib.ps2.send(kSelectDisplay);
  for (std::size_t i = 0; i < all; ++i) lib.ps2.send(shown(text[i]));
  if (!lib.displaySelected) lib.ps2.send(kKeyboardMode);
  return 1;
}

std::int32_t KX_STDCALL DispCh(std::int32_t character) {
  const std::uint8_t byte = shown(static_cast<char>(character & 0xFF));
  if (library().usb.available()) return usbCommand(kShowCharacter, {byte});
  return ps2Display({byte});
}

std::int32_t KX_STDCALL GoToXY(std::int32_t row, std::int32_t column) {
  // The keyboard takes any position byte: one off its display is its own
  // to ignore.
  const auto r = static_cast<std::uint8_t>(row);
  const auto c = static_cast<std::uint8_t>(column);
  // USB counts from 0 and takes the column first; the controller counts from 1 and takes the
  // column before the row too. Row 2, column 5 becomes 4, 1 over USB and 0x09, 5, 2 on the
  // controller.
  if (library().usb.available()) {
    return usbCommand(kGoToXY,
                      {static_cast<std::uint8_t>(c - 1), static_cast<std::uint8_t>(r - 1)});
  }
  return ps2Display({0x09, c, r});
}

std::int32_t KX_STDCALL FormFeed() { return plainCommand(kFormFeed, 0x0C); }
std::int32_t KX_STDCALL LineFeed() { return plainCommand(kLineFeed, 0x0A); }
std::int32_t KX_STDCALL CarRet() { return plainCommand(kCarRet, 0x0D); }
std::int32_t KX_STDCALL BackSpace() { return plainCommand(kBackSpace, 0x08); }

std::int32_t KX_STDCALL LcdClearLine(std::int32_t line) {
  if (line != 1 && line != 2) return 0;
  if (!library().usb.available()) return 0;
  return usbCommand(line == 1 ? kClearLine1 : kClearLine2, {});
}

std::int32_t KX_STDCALL ModoCursor(std::int32_t type) {
  if (type < 0 || type > 3) return 0;
  if (library().usb.available()) {
    // Bit 1 of the type is the cursor and bit 0 the blinking, sent as separate bytes over USB. The
    // controller takes them together: type 2 is 1, 0 over USB and 0x0E here, type 3 is 1, 1 and
    // 0x0F.
    return usbCommand(kCursorMode, {static_cast<std::uint8_t>((type & 2) != 0),
                                    static_cast<std::uint8_t>((type & 1) != 0)});
  }
  return ps2Command({0xDB, static_cast<std::uint8_t>(0x0C + type)});
}

std::int32_t KX_STDCALL SetDisp(std::int32_t on) { return selectDisplay(kSelectDisplayUsb, on); }
std::int32_t KX_STDCALL HabilitaLCD(std::int32_t on) { return selectDisplay(kEnableLcd, on); }

std::int32_t KX_STDCALL LcdSetBright(std::int32_t level) {
  if (level < 0 || level > 15) return 0;
  if (!library().usb.available()) return 0;
  return usbCommand(kSetBright, {static_cast<std::uint8_t>(level)});
}

std::int32_t KX_STDCALL LCDInstruction(std::int32_t instruction) {
  if (!library().usb.available()) return 0;
  // Only the low byte is sent: 0x101 goes out as 1.
  return usbCommand(kInstruction, {static_cast<std::uint8_t>(instruction)});
}

std::int32_t KX_STDCALL LcdBrightMode() {
  if (!library().usb.available()) return 0;
  return usbCommand(7, {});
}

// Eight rows are read on both routes, so the caller's array must hold at least eight bytes.
std::int32_t KX_STDCALL ProgSpecialChar(std::int32_t number, const std::uint8_t* rows) {
  if (rows == nullptr || number < 0 || number > 7) return 0;
  const auto n = static_cast<std::uint8_t>(number);
  if (library().usb.available()) {
    // The report carries five dots a row; the controller path takes the
    // rows as the caller gives them.
    std::uint8_t data[9] = {n};
    // Drops the three high bits of a row: 0xFF is sent as 0x1F.
    for (int i = 0; i < 8; ++i) data[1 + i] = rows[i] & 0x1F;
    return usbCommand(kSpecialChar, data, sizeof data);
  }
  return ps2Command(
      {0xDD, n, rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7]});
}
