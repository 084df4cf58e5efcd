// A port-I/O kernel driver and the service manager that runs it, for tests.
// While it lives, every port driver and service call of the process (loaded
// modules too) reaches it instead of the machine.
//
// The service starts only when installed and its file is in the fake's
// driver folder; the device opens only while the service runs. Its read and
// write requests reach the ports of the test program's platform, so a
// FakeKeyboardController alive beside it takes them. Any step can fail with
// a code of the test's choice.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kx/testing/temp_folder.h"

struct KxPortDriverSystem;

namespace kx::testing {

class FakePortDriver {
 public:
  enum class Step { kOpen, kStart, kStop, kCreate };

  // The driver "name", its device "\\.\name" and file "name.sys"; installed
  // and running unless told otherwise.
  explicit FakePortDriver(std::string name = "gnttec65");
  ~FakePortDriver();
  FakePortDriver(const FakePortDriver&) = delete;
  FakePortDriver& operator=(const FakePortDriver&) = delete;

  static FakePortDriver* current();
  static const KxPortDriverSystem* route();

  // No service and no file in the driver folder.
  void uninstall();
  void setRunning(bool running);
  // `step` fails with `error` from now on (0 lets it work again).
  void fail(Step step, std::uint32_t error);

  bool installed() const;
  bool running() const;
  // The calls made, in order: "open", "start", "stop", "create <path>".
  std::vector<std::string> calls() const;
  int openDevices() const;
  // The system's driver folder the fake gives.
  const TempFolder& driversFolder() const { return folder_; }

  // The seam's calls.
  void* open(const char* deviceName, std::uint32_t* error);
  std::uint32_t control(void* device, std::uint32_t code, const void* in, std::uint32_t inSize,
                        void* out, std::uint32_t outSize, std::uint32_t* returned);
  void close(void* device);
  std::uint32_t startService(const char* name);
  std::uint32_t stopService(const char* name);
  std::uint32_t createKernelService(const char* name, const char* binaryPath);
  void folder(char* buffer, std::uint32_t size) const;

 private:
  std::uint32_t failure(Step step) const;

  std::string name_;
  TempFolder folder_;
  mutable std::mutex mutex_;
  bool installed_ = true;
  bool running_ = true;
  int openDevices_ = 0;
  int device_ = 0;  // its address is the device's handle
  std::map<Step, std::uint32_t> failures_;
  std::vector<std::string> calls_;
  FakePortDriver* previous_;
};

}  // namespace kx::testing
