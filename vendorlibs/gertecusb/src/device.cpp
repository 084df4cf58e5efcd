// The keyboard's settings, programming and raw access.
#include <algorithm>
#include <array>
#include <cstring>

#include "debug_file.h"
#include "kx/gertecusb/api.h"
#include "kx/platform/clock.h"
#include "kx/platform/keyboard.h"
#include "library.h"

namespace kx::gertecusb {
namespace {

// The command byte that usbCommand takes ahead of the data. Tracks 2 and 3 have no name here:
// CardTrackOnOff counts on from kTrack1, so 34 and 35 must stay free for them.
enum : std::uint8_t {
  kKeyboardOnOff = 1,
  kBeepKey = 2,
  kProgramming = 3,
  kLayoutBlock = 4,
  kFirmCheckSum = 5,
  kSetup = 8,
  kOpKeys = 9,
  kAutoRepeat = 10,
  kBeep = 11,
  kReset = 12,
  kInitText = 13,
  kInitTextPart = 14,
  kShowCharacter = 24,
  kCardMode = 32,
  kTrack1 = 33,
};

// Stands in a setup record for a setting that the call does not touch.
constexpr std::uint8_t kLeaveUnchanged = 3;

std::uint8_t flag(std::int32_t on) { return on != 0 ? 1 : 0; }

std::int32_t usbFlag(std::uint8_t command, std::int32_t on) {
  if (!library().usb.available()) return 0;
  return usbCommand(command, {flag(on)});
}

// Sends one on/off switch over whichever route is in use. USB has a single command with 1 or 0 as
// its data, while the keyboard controller has a separate byte for each state, so both bytes are
// passed in.
std::int32_t flagCommand(std::uint8_t usb, std::int32_t on, std::uint8_t ps2On,
                         std::uint8_t ps2Off) {
  if (library().usb.available()) return usbCommand(usb, {flag(on)});
  return ps2Command({on != 0 ? ps2On : ps2Off});
}

// Only 0 and 1 go through as values; a caller passes anything else, such as -1 or 7, to have 3
// sent and the setting left as it is.
std::uint8_t setting(std::int32_t value) {
  return value == 0 || value == 1 ? static_cast<std::uint8_t>(value) : kLeaveUnchanged;
}

std::int32_t sendSetup(const std::array<std::uint8_t, 16>& record) {
  if (!library().usb.available()) return 0;
  return usbCommand(kSetup, record.data(), record.size());
}

// The base record for calls that change one thing: bytes 0 to 9 say "unchanged" and bytes 10 to 15
// are 0. Bytes 10 and 12 are marks that the value in the byte after them counts, so a caller sets
// the mark and the value together.
std::array<std::uint8_t, 16> unchangedSetup() {
  std::array<std::uint8_t, 16> record{};
  std::fill(record.begin(), record.begin() + 10, kLeaveUnchanged);
  return record;
}

// NumLock, CapsLock and ScrollLock of the PC's keyboard, toggled by a
// synthesised stroke of the key, then checked a few times. Behind the
// controller with the display selected, the keyboard goes back to keyboard
// mode for the toggle and returns to the display afterwards.
std::int32_t setLock(std::uint8_t virtualKey, std::int32_t on) {
  using namespace kx::platform;
  Library& lib = library();
  const bool onUsb = lib.usb.available();
  // Held for the whole toggle, waits included, so that no other holder of this lock can send to
  // the controller while the keyboard is out of display mode.
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  const bool framed = !onUsb && lib.displaySelected && lib.ps2.isOpen();
  if (framed) lib.ps2.send(kKeyboardMode);
  const bool wanted = on != 0;
  std::array<std::uint8_t, 256> keys{};
  getKeyboardState(keys.data());
  // The low bit of a key's state is its toggle. A stroke flips the lock whatever its state, so one
  // is sent only when the state differs from the wanted one; otherwise it would switch a correct
  // lock off.
  if (((keys[virtualKey] & 1) != 0) != wanted) {
    constexpr std::uint8_t kScan = 0x45;
    synthesizeKey(virtualKey, kScan, kKeyEventExtended);
    synthesizeKey(virtualKey, kScan, kKeyEventExtended | kKeyEventKeyUp);
    // The new state may show only after a while: up to ten looks, 100 ms apart, so a lock that
    // never changes costs about a second.
    for (int i = 0; i < 10; ++i) {
      getKeyboardState(keys.data());
      if (((keys[virtualKey] & 1) != 0) == wanted) break;
      sleepMs(100);
    }
  }
  // displaySelected was left alone during the toggle, so it again matches the keyboard's mode
  // after this byte.
  if (framed) lib.ps2.send(kSelectDisplay);
  return ((keys[virtualKey] & 1) != 0) == wanted ? 1 : 0;
}

}  // namespace
}  // namespace kx::gertecusb

using namespace kx::gertecusb;

std::int32_t KX_STDCALL BeepOn(std::int32_t on) { return flagCommand(kBeep, on, 0xE0, 0xE1); }
std::int32_t KX_STDCALL BeepKeyOn(std::int32_t on) { return flagCommand(kBeepKey, on, 0xE5, 0xE6); }

std::int32_t KX_STDCALL SetOpKey(std::int32_t on) {
  {
    Library& lib = library();
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    // The decoder's mode is set before the keyboard is told, so the first frame it types is
    // already recognised. The inner block ends the lock before the command goes out. The mode
    // stays set even when the command returns 0.
    lib.decoder.opKeyMode = on != 0;
  }
  return flagCommand(kOpKeys, on, 0xEB, 0xEC);
}

std::int32_t KX_STDCALL SetCard(std::int32_t on) {
  {
    Library& lib = library();
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    lib.decoder.cardMode = on != 0;
  }
  return flagCommand(kCardMode, on, 0xDE, 0xDF);
}

std::int32_t KX_STDCALL CardTrackOnOff(std::int32_t on, std::int32_t track) {
  if (track < 1 || track > 3) return 0;
  // Track 1 gives 33, track 2 gives 34 and track 3 gives 35; the range check above keeps other
  // commands from being reached.
  return usbFlag(static_cast<std::uint8_t>(kTrack1 + track - 1), on);
}

std::int32_t KX_STDCALL KeyboardOnOff(std::int32_t on) { return usbFlag(kKeyboardOnOff, on); }
std::int32_t KX_STDCALL AutoRepeatOnOff(std::int32_t on) { return usbFlag(kAutoRepeat, on); }
std::int32_t KX_STDCALL ShowFirmCheckSum(std::int32_t on) { return usbFlag(kFirmCheckSum, on); }

std::int32_t KX_STDCALL Tec65Setup(std::int32_t s1, std::int32_t s2, std::int32_t s3,
                                   std::int32_t s4, std::int32_t s5, std::int32_t s6,
                                   std::int32_t s7, std::int32_t s8, std::int32_t s9,
                                   std::int32_t s10) {
  std::array<std::uint8_t, 16> record{};
  // The record's order is not the parameters' order: s2 travels in byte 4, and s3, s4 and s5 move
  // up to bytes 1 to 3. Bytes 10 to 15 stay 0, so this call changes neither type nor brightness.
  const std::int32_t ordered[10] = {s1, s3, s4, s5, s2, s6, s7, s8, s9, s10};
  for (int i = 0; i < 10; ++i) record[i] = setting(ordered[i]);
  return sendSetup(record);
}

std::int32_t KX_STDCALL Tec65SetupBright(std::int32_t level) {
  if (level < 0 || level > 15) return 0;
  auto record = unchangedSetup();
  record[12] = 1;
  record[13] = static_cast<std::uint8_t>(level);
  return sendSetup(record);
}

std::int32_t KX_STDCALL Tec65SetupType(std::int32_t type) {
  if (type < 0 || type > 255) return 0;
  auto record = unchangedSetup();
  record[10] = 1;
  record[11] = static_cast<std::uint8_t>(type);
  return sendSetup(record);
}

// Sends the layout as 32 numbered blocks of 16 bytes, framed by kProgramming with 1 before and 0
// after. Shorter layouts are filled up with zeros to 512 bytes, and with size at most 511 the last
// byte is always 0. The pauses alone take 620 ms: 32 times 10 ms and three times 100 ms.
std::int32_t KX_STDCALL Tec65ProgKeyboard(std::int32_t size, const std::uint8_t* layout) {
  if (layout == nullptr || size < 2 || size > 511) return 0;
  debugf("Inicio da rotina Tec65ProgKeyboard  Layoutsize = %d\n", size);
  Library& lib = library();
  if (!lib.usb.available()) return 0;
  std::array<std::uint8_t, 512> padded{};
  std::copy(layout, layout + size, padded.begin());
  debugLine("Inicia a Gravação da EEPROM\n");
  usbCommand(kProgramming, {1});
  debugLine("Envia os Blocos para a EEPROM\n");
  for (std::uint8_t block = 0; block < 32; ++block) {
    if (lib.usb.onUsb()) {
      // Byte 0 is the block number and the 16 layout bytes follow; block 5 carries padded[80] to
      // padded[95].
      std::array<std::uint8_t, 17> data{};
      data[0] = block;
      std::copy_n(padded.begin() + block * 16, 16, data.begin() + 1);
      debugf("Envia os Blocos para a EEPROM ci = %d\n", block);
      usbCommand(kLayoutBlock, data.data(), data.size());
    } else {
      debugLine("USB Desligada\n");
    }
    kx::platform::sleepMs(10);
    if (block == 7 || block == 15 || block == 23) kx::platform::sleepMs(100);
  }
  debugLine("Termina a Gravação da EEPROM\n");
  const std::int32_t ended = usbCommand(kProgramming, {0});
  debugLine("Fim da rotina Tec65ProgKeyboard\n");
  return ended;
}

std::int32_t KX_STDCALL SetupInitStr(const char* text) {
  if (text == nullptr) return 0;
  debugLine("Funcao SetupInitStr\n");
  if (!library().usb.available()) {
    debugLine("fim da Funcao SetupInitStr Return 0 pois IsTecUsb == 0 \n");
    return 0;
  }
  const auto failed = [] {
    debugLine("fim da Funcao SetupInitStr Return 0\n");
    return 0;
  };
  // Text past 40 characters is cut off. The loop below sends parts of at most 20: 45 characters
  // become 40 and go as 20 and 20, while 25 go as 20 and 5. An empty text sends no part, only the
  // start and end commands.
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 40);
  if (usbCommand(kInitText, {1}) == 0) return failed();
  debugLine("Enviar a String\n");
  debugLine(text);
  for (std::size_t at = 0; at < length; at += 20) {
    const auto* part = reinterpret_cast<const std::uint8_t*>(text) + at;
    debugLine("Envia String Inicial\n");
    if (usbCommand(kInitTextPart, part, std::min<std::size_t>(20, length - at)) == 0) {
      return failed();
    }
  }
  debugLine("String foi envia - Agora é necessario enviar comando paa gravar\n");
  if (usbCommand(kInitText, {0}) == 0) return failed();
  kx::platform::sleepMs(65);
  debugLine("fim da Funcao SetupInitStr Return 1\n");
  return 1;
}

std::int32_t KX_STDCALL RawSendReport(std::int32_t count, const std::uint8_t* bytes) {
  if (bytes == nullptr || count < 1 || count > 64) return 0;
  Library& lib = library();
  if (!lib.usb.available()) return 0;
  // sendRaw answers 0 for success, the reverse of the exported calls, so the result is turned
  // round.
  return lib.usb.sendRaw(bytes, static_cast<std::size_t>(count)) == 0 ? 1 : 0;
}

std::int32_t KX_STDCALL TxKbd(std::int32_t byte) {
  const auto b = static_cast<std::uint8_t>(byte & 0xFF);
  Library& lib = library();
  if (lib.usb.available()) return usbCommand(kShowCharacter, {b});
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  // On this route the result of send goes back as it is, not as the 1 or 0 of the other calls.
  return lib.ps2.send(b, true);
}

// Blocks the caller for a long time: over USB 5 seconds before the device is closed and 2 after
// it, on the controller route 2 in all. The result is taken before the waits, so it tells only
// whether the command was written.
std::int32_t KX_STDCALL Reset() {
  Library& lib = library();
  std::int32_t written = 0;
  if (lib.usb.available()) {
    written = usbCommand(kReset, {'5'});
    kx::platform::sleepMs(2000);
    kx::platform::sleepMs(3000);
    lib.usb.closeDevice();
  } else {
    written = ps2Command({0xFF});
  }
  kx::platform::sleepMs(2000);
  return written;
}

std::int32_t KX_STDCALL SetNumL(std::int32_t on) { return setLock(0x90, on); }

std::int32_t KX_STDCALL SetCapsL(std::int32_t on) {
  {
    Library& lib = library();
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    // Makes the display calls show a to z as capitals. It follows the request, not the PC's lock,
    // so it holds even when setLock fails to toggle CapsLock.
    lib.upperCase = on != 0;
  }
  return setLock(0x14, on);
}

// 0x91 is the virtual key of ScrollLock, so this call changes that lock on the PC.
std::int32_t KX_STDCALL SetPIN(std::int32_t on) { return setLock(0x91, on); }
