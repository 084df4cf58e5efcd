/*
 * Carries bytes to the keyboard by USB report or by keyboard-controller sequence. The two
 * controller functions hold the recursive library lock from first byte to last and frame the bytes
 * according to `displaySelected`, so the keyboard ends in the mode it started in. The echo chooses
 * its route anew for each byte.
 */
#include "library.h"

#include "kx/gertecusb/api.h"
#include "kx/platform/clock.h"

namespace kx::gertecusb {

Library& library() {
  static Library instance;
  return instance;
}

std::int32_t usbCommand(std::uint8_t command, const std::uint8_t* data, std::size_t length) {
  // UsbLink::send() answers 0 for success; callers here get 1 instead.
  return library().usb.send(command, data, length) == 0 ? 1 : 0;
}

std::int32_t usbCommand(std::uint8_t command, std::initializer_list<std::uint8_t> data) {
  return usbCommand(command, data.begin(), data.size());
}

std::int32_t ps2Display(std::initializer_list<std::uint8_t> bytes) {
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  if (!lib.ps2.isOpen()) return 0;
  // With the display not selected, two bytes a and b go out as 0xE7, a, b, 0xE8; with it selected,
  // as a, b alone.
  if (!lib.displaySelected) lib.ps2.send(kSelectDisplay);
  for (std::uint8_t b : bytes) lib.ps2.send(b);
  if (!lib.displaySelected) lib.ps2.send(kKeyboardMode);
  return 1;
}

std::int32_t ps2Command(std::initializer_list<std::uint8_t> bytes) {
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  if (!lib.ps2.isOpen()) return 0;
  if (lib.displaySelected) lib.ps2.send(kKeyboardMode);
  for (std::uint8_t b : bytes) lib.ps2.send(b);
  if (lib.displaySelected) lib.ps2.send(kSelectDisplay);
  return 1;
}

void showEcho(std::uint8_t byte) {
  constexpr std::uint8_t kBackspace = 8;
  constexpr std::uint8_t kShowCharacter = 24;
  if (byte == kBackspace) {
    BackSpace();
    return;
  }
  Library& lib = library();
  if (lib.usb.available()) {
    usbCommand(kShowCharacter, {byte});
    return;
  }
  // The whole framed sequence under the lock: unlocked, its bytes could
  // land in the middle of a text another thread is sending.
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  if (!lib.ps2.isOpen()) return;
  // A selected display already takes the byte as text, so neither the framing nor its pauses are
  // needed.
  if (lib.displaySelected) {
    lib.ps2.send(byte);
    return;
  }
  lib.ps2.send(kSelectDisplay);
  kx::platform::sleepMs(5);
  lib.ps2.send(byte);
  kx::platform::sleepMs(5);
  lib.ps2.send(kKeyboardMode);
}

}  // namespace kx::gertecusb
