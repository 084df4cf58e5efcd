// A port-I/O kernel driver (the keyboard controller's ports for a process
// that may not touch them itself) and the service manager that installs and
// starts it.
//
// The POSIX backend has neither: the device does not open and every service
// call fails with kErrServiceDoesNotExist, so a library acts as on a PC
// without the driver. Tests replace both through the seam in overrides.h
// (portDriverSystem).
#pragma once
#include <cstdint>
#include <string>

namespace kx::platform {

// The driver's requests: read one port (in: the 16-bit port; out: 1 byte)
// and write one (in: the 16-bit port and the byte).
inline constexpr std::uint32_t kPortDriverRead = 0x9C402004;
inline constexpr std::uint32_t kPortDriverWrite = 0x9C402008;

// The service manager's own errors, with Windows' values.
enum : std::uint32_t {
  kErrServiceAlreadyRunning = 1056,
  kErrServiceDoesNotExist = 1060,
  kErrServiceExists = 1073,
};

class PortDriver {
 public:
  PortDriver() = default;
  // Not open (lastError set) when the device cannot be opened.
  static PortDriver open(const char* deviceName);
  ~PortDriver() { close(); }
  PortDriver(PortDriver&& other) noexcept;
  PortDriver& operator=(PortDriver&& other) noexcept;
  PortDriver(const PortDriver&) = delete;
  PortDriver& operator=(const PortDriver&) = delete;

  bool isOpen() const { return handle_ != nullptr; }
  // False (lastError set) when the driver did not carry the request out.
  bool readPort(std::uint16_t port, std::uint8_t* value);
  bool writePort(std::uint16_t port, std::uint8_t value);
  void close();

 private:
  std::uint32_t control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                        std::uint32_t outSize);

  void* handle_ = nullptr;
  bool supplied_ = false;  // a test's driver
};

// The service manager (opened with all access, else read access when that
// is denied). Each answers 0 or a WinError code; starting a running service
// answers 0.
std::uint32_t startService(const char* name);
std::uint32_t stopService(const char* name);
// A kernel driver started with the system, normal error control, its display
// name the same as its name; `binaryPath` as the service manager keeps it.
std::uint32_t createKernelService(const char* name, const char* binaryPath);
// The system's folder of kernel drivers, in Windows form ending in a
// backslash; empty where there is none.
std::string driversFolder();

}  // namespace kx::platform
