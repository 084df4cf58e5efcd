// The test program's side of the platform seam: exported so every copy of the
// platform layer in this process (modules included) finds it.
#include "kx/platform/abi.h"
#include "kx/platform/clock.h"
#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/fake_desktop.h"
#include "kx/testing/fake_fonts.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/fake_port_driver.h"
#include "kx/testing/fake_registry.h"
#include "kx/testing/fake_serial.h"
#include "kx/testing/file_faults.h"
#include "kx/testing/input_system.h"
#include "kx/testing/keyboard_controller.h"
#include "kx/testing/process_starts.h"
#include "kx/testing/virtual_clock.h"

namespace {

using kx::testing::VirtualClock;

std::uint32_t tickCount() {
  VirtualClock* c = VirtualClock::current();
  return c != nullptr ? c->read() : kx::platform::realTickCount();
}

void sleepMs(std::uint32_t ms) {
  VirtualClock* c = VirtualClock::current();
  if (c != nullptr) {
    c->sleep(ms);
  } else {
    kx::platform::realSleepMs(ms);
  }
}

void localTime(kx::platform::CalendarTime* out) {
  VirtualClock* c = VirtualClock::current();
  *out = c != nullptr ? c->wall() : kx::platform::realLocalTime();
}

void systemTime(kx::platform::CalendarTime* out) {
  VirtualClock* c = VirtualClock::current();
  *out = c != nullptr ? c->utc() : kx::platform::realSystemTime();
}

std::int32_t screenPixelsPerInchY() {
  kx::testing::FakeFonts* f = kx::testing::FakeFonts::current();
  return f != nullptr ? f->pixelsPerInchY() : kx::platform::realScreenPixelsPerInchY();
}

void* createFont(const kx::platform::FontAttributes* attributes) {
  kx::testing::FakeFonts* f = kx::testing::FakeFonts::current();
  return f != nullptr ? f->create(*attributes) : kx::platform::realCreateFont(*attributes);
}

std::uint32_t readRegistryString(std::uint32_t root, const char* subKey, const char* valueName,
                                 char* buffer, std::uint32_t* size) {
  const auto r = static_cast<kx::platform::RegistryRoot>(root);
  kx::testing::FakeRegistry* f = kx::testing::FakeRegistry::current();
  return f != nullptr ? f->read(r, subKey, valueName, buffer, size)
                      : kx::platform::realReadRegistryString(r, subKey, valueName, buffer, size);
}

// "COMn" reaches the fake port of that number (see fake_serial.h).
KxSerialPort* openSerial(const char* name, std::uint32_t* error) {
  return kx::testing::FakeSerialPort::route(name, error);
}

const KxDialogBackend* dialogBackend() { return kx::testing::DialogScript::backend(); }

// The one receiver of dispatched thread messages for every copy of the
// platform in this process (the Windows backend asks here).
kx::platform::MessageDispatcher* messageDispatcher() {
  static kx::platform::MessageDispatcher shared = nullptr;
  return &shared;
}

std::uint32_t fileFault(KxFileOperation operation, const char* path, std::uint32_t length,
                        std::uint32_t* moved) {
  kx::testing::FileFaults* f = kx::testing::FileFaults::current();
  return f != nullptr ? f->decide(operation, path, length, moved) : 0;
}

KxProcess* startProcess(const char* commandLine, const char* workingFolder, std::uint32_t show,
                        std::uint32_t* error) {
  kx::testing::ProcessStarts* p = kx::testing::ProcessStarts::current();
  *error = 0;
  return p != nullptr ? p->start(commandLine, workingFolder, show, error) : nullptr;
}
// The keyboard controller's ports reach the fake controller while one lives.
KxPortIo* portIo() { return kx::testing::FakeKeyboardController::route(); }

// The keyboard is the simulated input system's while one lives.
const KxKeyboardSystem* keyboardSystem() { return kx::testing::SimulatedInput::route(); }

// HID devices and top-level windows are the fakes' while they live.
const KxHidBus* hidBus() { return kx::testing::FakeHidBus::route(); }
const KxWindowBroadcast* windowBroadcast() { return kx::testing::FakeDesktop::route(); }

// The port driver and the service manager are the fake's while one lives.
const KxPortDriverSystem* portDriverSystem() { return kx::testing::FakePortDriver::route(); }

// The low-level keyboard hook is the simulated input system's while one lives.
const KxLowLevelKeyboard* lowLevelKeyboard() {
  return kx::testing::SimulatedInput::lowLevelRoute();
}

const KxPlatformOverrides table = {sizeof(KxPlatformOverrides),
                                   tickCount,
                                   sleepMs,
                                   localTime,
                                   systemTime,
                                   screenPixelsPerInchY,
                                   createFont,
                                   readRegistryString,
                                   openSerial,
                                   dialogBackend,
                                   fileFault,
                                   messageDispatcher,
                                   startProcess,
                                   portIo,
                                   keyboardSystem,
                                   hidBus,
                                   windowBroadcast,
                                   portDriverSystem,
                                   lowLevelKeyboard};

}  // namespace

extern "C" KX_PROGRAM_EXPORT const KxPlatformOverrides* kx_platform_overrides() { return &table; }
