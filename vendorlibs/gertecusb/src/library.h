// The state of gertecusb.dll: one keyboard per machine, one instance per
// process.
//
// `lock` is the library's critical section: it guards opening and closing,
// the keyboard-controller paths, the flags and the key decoding. The USB
// paths take only the transport lock inside UsbLink. Nothing waits for the
// echo worker while holding `lock`, since the worker takes it for the
// keyboard-controller echo.
#pragma once
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "echo.h"
#include "key_decoder.h"
#include "kx/platform/low_level_keyboard.h"
#include "kx/platform/named_mutex.h"
#include "ps2_link.h"
#include "usb_link.h"

namespace kx::gertecusb {

struct Library {
  std::recursive_mutex lock;
  UsbLink usb;
  Ps2Link ps2;
  KeyDecoder decoder;
  Echo echo;
  std::atomic<kx::platform::LowLevelKeyboardHook> hook{nullptr};
  std::atomic<std::uint32_t> cardMessage{0};
  bool displaySelected = false;
  bool upperCase = false;
  bool closed = true;
  // Held from attach to detach: the library runs once per machine.
  kx::platform::NamedMutex instance;
};

Library& library();

// 1 when a USB report of `command` went out, else 0.
std::int32_t usbCommand(std::uint8_t command, std::initializer_list<std::uint8_t> data);
std::int32_t usbCommand(std::uint8_t command, const std::uint8_t* data, std::size_t length);

// Keyboard-controller sequences, each under the library's lock. Display
// data goes between 0xE7 and 0xE8 unless the display is selected; keyboard
// commands go between 0xE8 and 0xE7 when it is. 1 when the bytes were
// handed to the controller, 0 when there is no way to it.
std::int32_t ps2Display(std::initializer_list<std::uint8_t> bytes);
std::int32_t ps2Command(std::initializer_list<std::uint8_t> bytes);

// The echo of one byte (the worker's).
void showEcho(std::uint8_t byte);

}  // namespace kx::gertecusb
