#include "kx/testing/fake_port_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"
#include "kx/platform/port_driver.h"
#include "kx/platform/port_io.h"

namespace kx::testing {
namespace {

FakePortDriver* active = nullptr;

void* opOpen(const char* deviceName, std::uint32_t* error) {
  if (active != nullptr) return active->open(deviceName, error);
  *error = kx::platform::kErrFileNotFound;
  return nullptr;
}
std::uint32_t opControl(void* device, std::uint32_t code, const void* in, std::uint32_t inSize,
                        void* out, std::uint32_t outSize, std::uint32_t* returned) {
  if (active == nullptr) return kx::platform::kErrInvalidHandle;
  return active->control(device, code, in, inSize, out, outSize, returned);
}
void opClose(void* device) {
  if (active != nullptr) active->close(device);
}
std::uint32_t opStart(const char* name) {
  return active != nullptr ? active->startService(name)
                           : static_cast<std::uint32_t>(kx::platform::kErrServiceDoesNotExist);
}
std::uint32_t opStop(const char* name) {
  return active != nullptr ? active->stopService(name)
                           : static_cast<std::uint32_t>(kx::platform::kErrServiceDoesNotExist);
}
std::uint32_t opCreate(const char* name, const char* binaryPath) {
  return active != nullptr ? active->createKernelService(name, binaryPath)
                           : static_cast<std::uint32_t>(kx::platform::kErrAccessDenied);
}
void opFolder(char* buffer, std::uint32_t size) {
  if (size == 0) return;
  buffer[0] = '\0';
  if (active != nullptr) active->folder(buffer, size);
}

const KxPortDriverSystem kSystem = {
    sizeof(KxPortDriverSystem), opOpen, opControl, opClose, opStart, opStop, opCreate, opFolder};

}  // namespace

FakePortDriver::FakePortDriver(std::string name) : name_(std::move(name)), previous_(active) {
  folder_.write(name_ + ".sys", "driver");
  active = this;
}

FakePortDriver::~FakePortDriver() { active = previous_; }

FakePortDriver* FakePortDriver::current() { return active; }

const KxPortDriverSystem* FakePortDriver::route() { return active != nullptr ? &kSystem : nullptr; }

void FakePortDriver::uninstall() {
  const std::lock_guard<std::mutex> lock(mutex_);
  installed_ = false;
  running_ = false;
  std::remove(folder_.nativePath(name_ + ".sys").c_str());
}

void FakePortDriver::setRunning(bool running) {
  const std::lock_guard<std::mutex> lock(mutex_);
  running_ = running;
}

void FakePortDriver::fail(Step step, std::uint32_t error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failures_[step] = error;
}

bool FakePortDriver::installed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return installed_;
}

bool FakePortDriver::running() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

std::vector<std::string> FakePortDriver::calls() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int FakePortDriver::openDevices() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return openDevices_;
}

std::uint32_t FakePortDriver::failure(Step step) const {
  const auto it = failures_.find(step);
  return it != failures_.end() ? it->second : 0;
}

void* FakePortDriver::open(const char* deviceName, std::uint32_t* error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back("open");
  *error = failure(Step::kOpen);
  if (*error != 0) return nullptr;
  if (!running_ || std::string(deviceName) != "\\\\.\\" + name_) {
    *error = kx::platform::kErrFileNotFound;
    return nullptr;
  }
  ++openDevices_;
  return &device_;
}

std::uint32_t FakePortDriver::control(void* device, std::uint32_t code, const void* in,
                                      std::uint32_t inSize, void* out, std::uint32_t outSize,
                                      std::uint32_t* returned) {
  *returned = 0;
  if (device != &device_) return kx::platform::kErrInvalidHandle;
  const auto* bytes = static_cast<const std::uint8_t*>(in);
  if (code == kx::platform::kPortDriverRead && inSize == 2 && outSize >= 1) {
    const auto port = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    *static_cast<std::uint8_t*>(out) = kx::platform::readPort(port);
    *returned = 1;
    return 0;
  }
  if (code == kx::platform::kPortDriverWrite && inSize == 3) {
    const auto port = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    kx::platform::writePort(port, bytes[2]);
    return 0;
  }
  return kx::platform::kErrInvalidParameter;
}

void FakePortDriver::close(void* device) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (device == &device_ && openDevices_ > 0) --openDevices_;
}

std::uint32_t FakePortDriver::startService(const char* name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back("start");
  if (const std::uint32_t error = failure(Step::kStart)) return error;
  if (!installed_ || name_ != name) return kx::platform::kErrServiceDoesNotExist;
  if (!folder_.exists(name_ + ".sys")) return kx::platform::kErrFileNotFound;
  running_ = true;
  return 0;
}

std::uint32_t FakePortDriver::stopService(const char* name) {
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back("stop");
  if (const std::uint32_t error = failure(Step::kStop)) return error;
  if (!installed_ || name_ != name) return kx::platform::kErrServiceDoesNotExist;
  running_ = false;
  return 0;
}

std::uint32_t FakePortDriver::createKernelService(const char* name, const char* binaryPath) {
  const std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::string("create ") + binaryPath);
  if (const std::uint32_t error = failure(Step::kCreate)) return error;
  if (installed_) return kx::platform::kErrServiceExists;
  if (name_ != name) return kx::platform::kErrInvalidName;
  installed_ = true;
  return 0;
}

void FakePortDriver::folder(char* buffer, std::uint32_t size) const {
  const std::string windows = folder_.windows();
  const std::size_t n = std::min<std::size_t>(windows.size(), size - 1);
  std::memcpy(buffer, windows.data(), n);
  buffer[n] = '\0';
}

}  // namespace kx::testing
