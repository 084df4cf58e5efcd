// Opening and closing the keyboard, the key hook and the library's entry.
#include <cstring>

#include "debug_file.h"
#include "kx/gertecusb/api.h"
#include "kx/platform/clock.h"
#include "kx/platform/dialog.h"
#include "kx/platform/keyboard.h"
#include "kx/platform/library.h"
#include "kx/platform/library_entry.h"
#include "kx/platform/low_level_keyboard.h"
#include "kx/platform/window_broadcast.h"
#include "library.h"

namespace kx::gertecusb {
namespace {

constexpr char kCardMessageName[] = "TEC65 - MCR Message";
constexpr std::uint8_t kPresenceTest = 0;
// How long each window may take over a card-read announcement; a hung one is
// skipped at once.
constexpr std::uint32_t kAnnounceTimeoutMs = 1000;
// The desktop's low-level hook (the NT family's; the Windows 9x keyboard
// hook is not built). Keys another program put into the input stream and
// keys typed with Alt are passed on untouched: only the operator's own
// strokes are the keyboard's card reads, operator keys and echo.
std::intptr_t KX_STDCALL keyHook(int code, std::uintptr_t wParam, std::intptr_t lParam) {
  using kx::platform::KeyMessage;
  Library& lib = library();
  if (code == kx::platform::kHcAction) {
    const kx::platform::LowLevelKeyEvent event = kx::platform::lowLevelKeyEvent(wParam, lParam);
    const bool plain = event.message == KeyMessage::kKeyDown || event.message == KeyMessage::kKeyUp;
    if (plain && !event.injected) {
      Decoded decoded;
      {
        const std::lock_guard<std::recursive_mutex> lock(lib.lock);
        decoded = lib.decoder.decode(static_cast<std::uint8_t>(event.virtualKey),
                                     event.message == KeyMessage::kKeyDown, lib.echo);
      }
      // Announced outside the lock: a receiver reads the card back with
      // GetMCRBuf, perhaps from another thread.
      if (decoded.cardRead) {
        kx::platform::broadcastMessage(lib.cardMessage.load(), decoded.length, 0,
                                       kAnnounceTimeoutMs);
      }
    }
  }
  return kx::platform::callNextLowLevelKeyboardHook(lib.hook.load(), code, wParam, lParam);
}

void findDevice(Library& lib) {
  bool found = lib.usb.discover();
  lib.usb.setWasOnUsb(found);
  kx::platform::sleepMs(500);
  if (!found) {
    found = lib.usb.discover();
    kx::platform::sleepMs(500);
  }
  if (found) usbCommand(kPresenceTest, {});
  if (!lib.usb.onUsb()) lib.usb.discover();
}

void closeDevices(Library& lib) {
  lib.usb.closeDevice();
  lib.ps2.close();
}

constexpr char kInstanceMutex[] = "Tec65DllUSB";

// The machine's instance mark is made at attach; a load that cannot make
// it is refused, with a box that says so.
bool attach(Library& lib) {
  lib.instance = kx::platform::NamedMutex(kInstanceMutex, true);
  if (lib.instance.valid()) return true;
  kx::platform::messageBox(nullptr, "Já há uma instância da DLL rodando!!!",
                           "Erro no objeto Mutex da DllEntryPoint da GERTECUSB.DLL",
                           kx::platform::kMbOk | kx::platform::kMbIconError);
  return false;
}

bool onLibraryEvent(kx::platform::LibraryEvent event) {
  if (event == kx::platform::LibraryEvent::kProcessAttach) return attach(library());
  if (event != kx::platform::LibraryEvent::kProcessDetach) return true;
  Library& lib = library();
  // The system's loader lock is held here: a thread cannot end while we
  // wait for it, so the worker is only told to stop.
  if (kx::platform::LowLevelKeyboardHook hook = lib.hook.exchange(nullptr)) {
    kx::platform::removeLowLevelKeyboardHook(hook);
  }
  lib.echo.abandon();
  lib.usb.closeDevice();
  lib.ps2.release();
  lib.instance.close();
  return true;
}

}  // namespace
}  // namespace kx::gertecusb

KX_LIBRARY_ENTRY(kx::gertecusb::onLibraryEvent)

using kx::gertecusb::Library;
using kx::gertecusb::library;

std::int32_t KX_STDCALL OpenTec65() {
  Library& lib = library();
  {
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    lib.usb.reset();
    lib.ps2.close();
    lib.cardMessage = kx::platform::registerWindowMessage(kx::gertecusb::kCardMessageName);
    // A second open keeps the hook it has: one hook, one worker.
    if (lib.hook.load() == nullptr) {
      lib.hook = kx::platform::installLowLevelKeyboardHook(
          kx::gertecusb::keyHook,
          kx::platform::moduleOf(reinterpret_cast<const void*>(&kx::gertecusb::keyHook)));
    }
    kx::gertecusb::findDevice(lib);
    if (lib.usb.onUsb()) {
      lib.usb.setWasOnUsb(true);
    } else {
      lib.usb.setWasOnUsb(false);
      lib.ps2.open();
    }
    lib.decoder.reset();
    lib.echo.clear();
    lib.closed = false;
  }
  if (!lib.echo.running()) {
    // Whoever unloads the library while the worker runs (without closing
    // it first) must not pull its code away from under it.
    kx::platform::pinModuleOf(reinterpret_cast<const void*>(&kx::gertecusb::showEcho));
    if (!lib.echo.start(kx::gertecusb::showEcho)) {
      kx::gertecusb::debugf("Nao foi possivel criar a thread = %d errno = %d\n", 0,
                            lib.echo.startError());
    }
  }
  return 0;
}

std::int32_t KX_STDCALL CloseTec65() {
  Library& lib = library();
  {
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    if (kx::platform::LowLevelKeyboardHook hook = lib.hook.exchange(nullptr)) {
      kx::platform::removeLowLevelKeyboardHook(hook);
    }
    lib.closed = true;
  }
  // Outside the lock: the worker may be waiting for it.
  lib.echo.stop();
  {
    const std::lock_guard<std::recursive_mutex> lock(lib.lock);
    kx::gertecusb::closeDevices(lib);
  }
  kx::platform::sleepMs(300);
  return 0;
}

std::int32_t KX_STDCALL IsTec65UsbOn() { return library().usb.available() ? 1 : 0; }

std::int32_t KX_STDCALL SetEcho(std::int32_t echo, std::int32_t masked) {
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  lib.decoder.echoOn = echo != 0;
  lib.decoder.maskedEcho = masked != 0;
  return 1;
}

std::int32_t KX_STDCALL ReadOpKey(char* out) {
  if (out == nullptr) return 0;
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  *out = lib.decoder.lastOpKey;
  return 1;
}

std::int32_t KX_STDCALL GetMCRBuf(char* out) {
  if (out == nullptr) return 0;
  Library& lib = library();
  const std::lock_guard<std::recursive_mutex> lock(lib.lock);
  lib.decoder.takeCard(out);
  return 1;
}

std::int32_t KX_STDCALL GetMCRMsg(std::int32_t* out) {
  if (out == nullptr) return 0;
  *out = static_cast<std::int32_t>(library().cardMessage.load());
  return 1;
}
