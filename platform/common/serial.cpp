// The port handles of this copy of the platform layer: each handle names a
// port object (the machine's own, or one supplied through the test seam) and
// every call is passed to that object's operations.
#include "kx/platform/serial.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <type_traits>

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "serial_native.h"

namespace kx::platform {
namespace {

// Handles look like Win32 handles (small multiples of four), so a caller that
// mixes them up with indexes notices.
constexpr SerialHandle handleOf(std::size_t slot) {
  return static_cast<SerialHandle>((slot + 1) * 4);
}

// A lock with nothing to construct at run time (std::mutex has, with the
// mingw thread runtime), so the table below can be constant-initialised on
// every target. It is held only for a lookup in a short table.
class SpinLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_;  // clear from the start (C++20)
};

class PortTable {
 public:
  SerialHandle add(KxSerialPort* port) {
    std::lock_guard<SpinLock> hold(lock_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i] == nullptr) {
        slots_[i] = port;
        return handleOf(i);
      }
    }
    return kInvalidSerial;
  }

  KxSerialPort* find(SerialHandle handle) {
    std::lock_guard<SpinLock> hold(lock_);
    const std::size_t slot = slotOf(handle);
    return slot < slots_.size() ? slots_[slot] : nullptr;
  }

  KxSerialPort* remove(SerialHandle handle) {
    std::lock_guard<SpinLock> hold(lock_);
    const std::size_t slot = slotOf(handle);
    if (slot >= slots_.size()) return nullptr;
    KxSerialPort* port = slots_[slot];
    slots_[slot] = nullptr;
    return port;
  }

 private:
  static std::size_t slotOf(SerialHandle handle) {
    if (handle < 4 || handle % 4 != 0) return SIZE_MAX;
    return static_cast<std::size_t>(handle / 4 - 1);
  }

  // One slot for each port a machine can name, and more than any host opens
  // at once. A fixed table has nothing to construct or destroy, so it exists
  // before and after every other static object of this copy of the platform:
  // a driver's state closing its port at unload still finds it.
  static constexpr std::size_t kSlots = 256;
  SpinLock lock_;
  std::array<KxSerialPort*, kSlots> slots_{};
};

static_assert(std::is_trivially_destructible_v<PortTable>);
constinit PortTable portTable;

PortTable& table() { return portTable; }

bool result(std::uint32_t error) {
  if (error == kErrSuccess) return true;
  setLastError(error);
  return false;
}

// Finds the port and checks that its provider has the operation.
template <typename Op>
KxSerialPort* portWith(SerialHandle handle, Op KxSerialPortOps::*op) {
  KxSerialPort* port = table().find(handle);
  if (port == nullptr) {
    setLastError(kErrInvalidHandle);
    return nullptr;
  }
  if (port->ops->*op == nullptr) {
    setLastError(kErrInvalidFunction);
    return nullptr;
  }
  return port;
}

}  // namespace

unsigned serialPortNumber(const char* name) {
  if (name == nullptr) return 0;
  const char* p = name;
  if (p[0] == '\\' && p[1] == '\\' && p[2] == '.' && p[3] == '\\') p += 4;
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  if (upper(p[0]) != 'C' || upper(p[1]) != 'O' || upper(p[2]) != 'M') return 0;
  p += 3;
  unsigned number = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 3) return 0;
    number = number * 10 + static_cast<unsigned>(*p - '0');
  }
  if (*p != '\0' || number < 1 || number > 256) return 0;
  return number;
}

SerialHandle openSerial(const char* name) {
  const unsigned number = serialPortNumber(name);
  if (number == 0) {
    setLastError(kErrFileNotFound);
    return kInvalidSerial;
  }
  std::uint32_t error = kErrSuccess;
  KxSerialPort* port = nullptr;
  if (auto open = overrideOf(&KxPlatformOverrides::openSerial)) {
    char canonical[16];
    std::snprintf(canonical, sizeof canonical, "COM%u", number);
    port = open(canonical, &error);
    if (port == nullptr && error != kErrSuccess) {
      setLastError(error);
      return kInvalidSerial;
    }
  }
  if (port == nullptr) port = detail::openNativeSerial(number, &error);
  if (port == nullptr) {
    setLastError(error != kErrSuccess ? error : kErrGenFailure);
    return kInvalidSerial;
  }
  const SerialHandle handle = table().add(port);
  if (handle == kInvalidSerial) {
    port->ops->close(port);
    setLastError(kErrTooManyOpenFiles);
  }
  return handle;
}

bool closeSerial(SerialHandle handle) {
  KxSerialPort* port = table().remove(handle);
  if (port == nullptr) {
    setLastError(kErrInvalidHandle);
    return false;
  }
  return result(port->ops->close(port));
}

bool getSerialConfig(SerialHandle handle, SerialConfig* config) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::getConfig);
  return port != nullptr && result(port->ops->getConfig(port, config));
}

bool setSerialConfig(SerialHandle handle, const SerialConfig& config) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::setConfig);
  return port != nullptr && result(port->ops->setConfig(port, &config));
}

bool setSerialQueues(SerialHandle handle, std::uint32_t inQueue, std::uint32_t outQueue) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::setQueues);
  return port != nullptr && result(port->ops->setQueues(port, inQueue, outQueue));
}

bool getSerialTimeouts(SerialHandle handle, SerialTimeouts* timeouts) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::getTimeouts);
  return port != nullptr && result(port->ops->getTimeouts(port, timeouts));
}

bool setSerialTimeouts(SerialHandle handle, const SerialTimeouts& timeouts) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::setTimeouts);
  return port != nullptr && result(port->ops->setTimeouts(port, &timeouts));
}

bool readSerial(SerialHandle handle, void* buffer, std::uint32_t length, std::uint32_t* done) {
  std::uint32_t ignored = 0;
  if (done == nullptr) done = &ignored;
  *done = 0;
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::read);
  return port != nullptr && result(port->ops->read(port, buffer, length, done));
}

bool writeSerial(SerialHandle handle, const void* data, std::uint32_t length, std::uint32_t* done) {
  std::uint32_t ignored = 0;
  if (done == nullptr) done = &ignored;
  *done = 0;
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::write);
  return port != nullptr && result(port->ops->write(port, data, length, done));
}

bool clearSerialError(SerialHandle handle, std::uint32_t* errors, SerialQueues* queues) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::clearError);
  if (port == nullptr) return false;
  std::uint32_t e = 0;
  SerialQueues q;
  if (!result(port->ops->clearError(port, &e, &q))) return false;
  if (errors != nullptr) *errors = e;
  if (queues != nullptr) *queues = q;
  return true;
}

bool purgeSerial(SerialHandle handle, std::uint32_t flags) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::purge);
  return port != nullptr && result(port->ops->purge(port, flags));
}

bool escapeSerial(SerialHandle handle, SerialEscape function) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::escape);
  return port != nullptr && result(port->ops->escape(port, function));
}

bool serialModemStatus(SerialHandle handle, std::uint32_t* status) {
  KxSerialPort* port = portWith(handle, &KxSerialPortOps::modemStatus);
  return port != nullptr && result(port->ops->modemStatus(port, status));
}

}  // namespace kx::platform
