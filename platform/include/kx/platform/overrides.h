// The seam through which a test program replaces parts of the platform.
//
// Every copy of the platform layer (one per shared object) asks the host
// executable, once, for an exported function `kx_platform_overrides`. A test
// program exports it (see testing/); a product host does not, and the real
// calls are used. Entries left null fall back to the real calls.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/platform/dialog.h"
#include "kx/platform/file.h"
#include "kx/platform/font.h"
#include "kx/platform/keyboard.h"
#include "kx/platform/low_level_keyboard.h"
#include "kx/platform/messages.h"
#include "kx/platform/serial.h"

extern "C" {

// A serial port supplied through the seam: a table of operations over an
// object of the provider's. Every operation answers 0 on success or a
// WinError code, which the platform turns into its lastError().
struct KxSerialPort;
struct KxSerialPortOps {
  std::size_t size;  // sizeof(KxSerialPortOps) of the provider
  std::uint32_t (*close)(KxSerialPort* port);
  std::uint32_t (*getConfig)(KxSerialPort* port, kx::platform::SerialConfig* config);
  std::uint32_t (*setConfig)(KxSerialPort* port, const kx::platform::SerialConfig* config);
  std::uint32_t (*setQueues)(KxSerialPort* port, std::uint32_t inQueue, std::uint32_t outQueue);
  std::uint32_t (*getTimeouts)(KxSerialPort* port, kx::platform::SerialTimeouts* timeouts);
  std::uint32_t (*setTimeouts)(KxSerialPort* port, const kx::platform::SerialTimeouts* timeouts);
  std::uint32_t (*read)(KxSerialPort* port, void* buffer, std::uint32_t length,
                        std::uint32_t* done);
  std::uint32_t (*write)(KxSerialPort* port, const void* data, std::uint32_t length,
                         std::uint32_t* done);
  std::uint32_t (*clearError)(KxSerialPort* port, std::uint32_t* errors,
                              kx::platform::SerialQueues* queues);
  std::uint32_t (*purge)(KxSerialPort* port, std::uint32_t flags);
  std::uint32_t (*escape)(KxSerialPort* port, std::uint32_t function);
  std::uint32_t (*modemStatus)(KxSerialPort* port, std::uint32_t* status);
};
struct KxSerialPort {
  const KxSerialPortOps* ops;
};

// A started program supplied through the seam, as the ports above: every
// operation answers 0 or a WinError code.
struct KxProcess;
struct KxProcessOps {
  std::size_t size;  // sizeof(KxProcessOps) of the provider
  // Waits up to `milliseconds` (0xFFFFFFFF: no limit): 0 and *exitCode when the
  // program ended, kErrTimeout while it runs.
  std::uint32_t (*wait)(KxProcess* process, std::uint32_t milliseconds, std::uint32_t* exitCode);
  std::uint32_t (*terminate)(KxProcess* process, std::uint32_t exitCode);
  // Releases the object; the program runs on.
  void (*close)(KxProcess* process);
};
struct KxProcess {
  const KxProcessOps* ops;
};

// The PC's I/O ports supplied through the seam (a simulated controller).
// access answers 0 when the ports may be used, else a WinError code.
struct KxPortIo;
struct KxPortIoOps {
  std::size_t size;  // sizeof(KxPortIoOps) of the provider
  std::uint32_t (*access)(KxPortIo* ports);
  std::uint8_t (*read)(KxPortIo* ports, std::uint16_t port);
  void (*write)(KxPortIo* ports, std::uint16_t port, std::uint8_t value);
};
struct KxPortIo {
  const KxPortIoOps* ops;
};

// The keyboard supplied through the seam (a simulated input system): the
// calls of keyboard.h, with the same meanings. installHook answers null with
// *error set on failure.
struct KxKeyboardSystem {
  std::size_t size;  // sizeof(KxKeyboardSystem) of the provider
  void* (*installHook)(kx::platform::KeyboardHookProc proc, void* instance, std::uint32_t* error);
  bool (*removeHook)(void* hook);
  std::intptr_t (*callNextHook)(void* hook, int code, std::uintptr_t wParam, std::intptr_t lParam);
  bool (*getState)(std::uint8_t* state);
  bool (*setState)(const std::uint8_t* state);
  void (*synthesize)(std::uint8_t virtualKey, std::uint8_t scanCode, std::uint32_t flags);
  std::uint32_t (*mapVirtualKey)(std::uint32_t code, std::uint32_t mapType);
  std::int16_t (*vkKeyScan)(char ch);
};

// HID devices supplied through the seam (a simulated bus). enumerate calls
// found once per device and answers 0 or a WinError code (the listing
// failed); open answers a device or null with *error set; write answers 0 or
// a WinError code.
struct KxHidBus {
  std::size_t size;  // sizeof(KxHidBus) of the provider
  std::uint32_t (*enumerate)(void* context,
                             void (*found)(void* context, const char* path, std::uint16_t vendorId,
                                           std::uint16_t productId,
                                           std::uint16_t outputReportLength));
  void* (*open)(const char* path, std::uint32_t* error);
  std::uint32_t (*write)(void* device, const std::uint8_t* report, std::uint32_t length);
  void (*close)(void* device);
};

// The desktop's top-level windows supplied through the seam (test
// receivers): window_broadcast.h's calls with the same meanings.
struct KxWindowBroadcast {
  std::size_t size;  // sizeof(KxWindowBroadcast) of the provider
  std::uint32_t (*registerMessage)(const char* name);
  void (*broadcast)(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                    std::uint32_t timeoutMs);
};

// A port-I/O kernel driver and the service manager supplied through the
// seam (a test's): port_driver.h's calls with the same meanings. open
// answers a device or null with *error set; control, the service calls and
// the rest answer 0 or a WinError code.
struct KxPortDriverSystem {
  std::size_t size;  // sizeof(KxPortDriverSystem) of the provider
  void* (*open)(const char* deviceName, std::uint32_t* error);
  std::uint32_t (*control)(void* device, std::uint32_t code, const void* in, std::uint32_t inSize,
                           void* out, std::uint32_t outSize, std::uint32_t* returned);
  void (*close)(void* device);
  std::uint32_t (*startService)(const char* name);
  std::uint32_t (*stopService)(const char* name);
  std::uint32_t (*createKernelService)(const char* name, const char* binaryPath);
  // The system's driver folder in Windows form, ending in a backslash.
  void (*driversFolder)(char* buffer, std::uint32_t size);
};

// The desktop's low-level keyboard hook supplied through the seam (a test's
// key-event source): low_level_keyboard.h's calls with the same meanings.
// installHook answers null with *error set on failure.
struct KxLowLevelKeyboard {
  std::size_t size;  // sizeof(KxLowLevelKeyboard) of the provider
  void* (*installHook)(kx::platform::LowLevelKeyboardHookProc proc, void* instance,
                       std::uint32_t* error);
  bool (*removeHook)(void* hook);
  std::intptr_t (*callNextHook)(void* hook, int code, std::uintptr_t wParam, std::intptr_t lParam);
};

enum KxFileOperation : std::uint32_t {
  kxFileOpen = 0,
  kxFileRead = 1,
  kxFileWrite = 2,
  kxFileTime = 3,    // reading a file's last-write time
  kxFileSize = 4,    // reading an open file's size
  kxFileSeek = 5,    // moving a file's position
  kxFileFlush = 6,   // flushing a file to its disk
  kxFileRename = 7,  // renaming or replacing a file (path: the source)
};

struct KxPlatformOverrides {
  std::size_t size;  // sizeof(KxPlatformOverrides) of the provider
  std::uint32_t (*tickCount)();
  void (*sleepMs)(std::uint32_t milliseconds);
  void (*localTime)(kx::platform::CalendarTime* out);
  void (*systemTime)(kx::platform::CalendarTime* out);
  // Fonts and the registry: tests see the fonts asked for and supply keys.
  std::int32_t (*screenPixelsPerInchY)();
  void* (*createFont)(const kx::platform::FontAttributes* attributes);
  std::uint32_t (*readRegistryString)(std::uint32_t root, const char* subKey, const char* valueName,
                                      char* buffer, std::uint32_t* size);
  // Opens port "COMn" (n as given, canonical form). A port, or null with
  // *error set (the open fails with it), or null with *error 0: use the
  // machine's own device.
  KxSerialPort* (*openSerial)(const char* name, std::uint32_t* error);
  // Dialogs: the backend that serves them now (a test's script), or null.
  const KxDialogBackend* (*dialogBackend)();
  // File faults on demand: asked before each file open (path), read and
  // write (length), seek, flush and rename, and before a file time or size is
  // read; 0 lets the call run, a WinError code makes it fail with that code. A
  // failing write first moves *moved bytes (at most length), as a disk that
  // fills up part way does.
  std::uint32_t (*fileFault)(KxFileOperation operation, const char* path, std::uint32_t length,
                             std::uint32_t* moved);
  // Windows: where every copy of the platform keeps the receiver of
  // dispatched thread messages (setMessageDispatcher), so that a module's
  // message pump reaches the one the program set. POSIX shares its whole
  // queue state another way and does not ask.
  kx::platform::MessageDispatcher* (*messageDispatcher)();
  // Starts a program (command line in the Windows form, working folder or
  // null, kx::platform::ProcessShow). A process, or null with *error set (the
  // start fails with it), or null with *error 0: start it for real.
  KxProcess* (*startProcess)(const char* commandLine, const char* workingFolder, std::uint32_t show,
                             std::uint32_t* error);
  // The I/O ports served now (a test's simulated keyboard controller), or
  // null for the machine's own.
  KxPortIo* (*portIo)();
  // The keyboard served now (a test's simulated input system), or null.
  const KxKeyboardSystem* (*keyboardSystem)();
  // The HID devices served now (a test's bus), or null for the machine's.
  const KxHidBus* (*hidBus)();
  // The top-level windows served now (a test's receivers), or null.
  const KxWindowBroadcast* (*windowBroadcast)();
  // The port driver and services served now (a test's), or null.
  const KxPortDriverSystem* (*portDriverSystem)();
  // The low-level keyboard hook served now (a test's), or null. Entries go
  // on after this one only: libraries built against a shorter table read
  // only as far as its size says.
  const KxLowLevelKeyboard* (*lowLevelKeyboard)();
};

using KxPlatformOverridesProc = const KxPlatformOverrides* (*)();
}

namespace kx::platform {
// The overrides of this process, or null. Looked up once.
const KxPlatformOverrides* overrides();

// One override of this process, or null: also null when the provider's table
// is older and ends before that field. Use: overrideOf(&KxPlatformOverrides::createFont).
template <typename Fn>
Fn overrideOf(Fn KxPlatformOverrides::*field) {
  const KxPlatformOverrides* table = overrides();
  if (table == nullptr) return nullptr;
  const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(table->*field)) -
                                               reinterpret_cast<const char*>(table));
  if (table->size < offset + sizeof(Fn)) return nullptr;
  return table->*field;
}
}  // namespace kx::platform
