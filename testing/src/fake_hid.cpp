#include "kx/testing/fake_hid.h"

#include <algorithm>

#include "kx/platform/errors.h"
#include "kx/platform/overrides.h"

namespace kx::testing {
namespace {

FakeHidBus* installed = nullptr;

std::uint32_t opEnumerate(void* context, void (*found)(void*, const char*, std::uint16_t,
                                                       std::uint16_t, std::uint16_t)) {
  return installed != nullptr ? installed->enumerate(context, found) : 0;
}
void* opOpen(const char* path, std::uint32_t* error) {
  if (installed != nullptr) return installed->open(path, error);
  *error = kx::platform::kErrFileNotFound;
  return nullptr;
}
std::uint32_t opWrite(void* device, const std::uint8_t* report, std::uint32_t length) {
  return installed != nullptr ? installed->write(device, report, length)
                              : static_cast<std::uint32_t>(kx::platform::kErrInvalidHandle);
}
void opClose(void* device) {
  if (installed != nullptr) installed->close(device);
}

const KxHidBus kBus = {sizeof(KxHidBus), opEnumerate, opOpen, opWrite, opClose};

// ERROR_DEVICE_NOT_CONNECTED, as a write to an unplugged device fails.
constexpr std::uint32_t kErrDeviceNotConnected = 1167;

}  // namespace

std::vector<std::uint8_t> HidReport::data() const {
  if (bytes.size() < 3) return {};
  const std::size_t n = std::min<std::size_t>(bytes[2], bytes.size() - 3);
  return {bytes.begin() + 3, bytes.begin() + 3 + static_cast<std::ptrdiff_t>(n)};
}

FakeHidBus::FakeHidBus() : previous_(installed) { installed = this; }

FakeHidBus::~FakeHidBus() { installed = previous_; }

FakeHidBus* FakeHidBus::current() { return installed; }

const KxHidBus* FakeHidBus::route() { return installed != nullptr ? &kBus : nullptr; }

std::string FakeHidBus::plug(std::uint16_t vendorId, std::uint16_t productId,
                             std::uint16_t outputReportLength) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string path = "\\\\?\\hid#fake#" + std::to_string(devices_.size());
  devices_.push_back(Device{path, vendorId, productId, outputReportLength});
  return path;
}

void FakeHidBus::setPlugged(const std::string& path, bool plugged) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (Device& d : devices_) {
    if (d.path != path) continue;
    if (d.plugged && !plugged) ++d.generation;
    d.plugged = plugged;
  }
}

void FakeHidBus::failWrites(std::uint32_t count) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failingWrites_ = count;
}

void FakeHidBus::failEnumeration(bool failing) {
  const std::lock_guard<std::mutex> lock(mutex_);
  failEnumeration_ = failing;
}

std::vector<HidReport> FakeHidBus::reports() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reports_;
}

void FakeHidBus::clearReports() {
  const std::lock_guard<std::mutex> lock(mutex_);
  reports_.clear();
}

bool FakeHidBus::waitForReports(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return written_.wait_for(lock, limit, [&] { return reports_.size() >= count; });
}

int FakeHidBus::openHandles() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(
      std::count_if(handles_.begin(), handles_.end(), [](const auto& h) { return h->open; }));
}

int FakeHidBus::enumerations() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return enumerations_;
}

int FakeHidBus::wrongLengthWrites() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return wrongLength_;
}

int FakeHidBus::closedHandleWrites() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return closedWrites_;
}

int FakeHidBus::doubleCloses() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return doubleCloses_;
}

std::uint32_t FakeHidBus::enumerate(void* context, void (*found)(void*, const char*, std::uint16_t,
                                                                 std::uint16_t, std::uint16_t)) {
  std::vector<Device> present;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++enumerations_;
    if (failEnumeration_) return 13;  // ERROR_INVALID_DATA
    for (const Device& d : devices_) {
      if (d.plugged) present.push_back(d);
    }
  }
  for (const Device& d : present) found(context, d.path.c_str(), d.vendorId, d.productId, d.length);
  return 0;
}

void* FakeHidBus::open(const char* path, std::uint32_t* error) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].path != path || !devices_[i].plugged) continue;
    handles_.push_back(std::make_unique<Handle>(Handle{i, devices_[i].generation}));
    return handles_.back().get();
  }
  *error = kx::platform::kErrFileNotFound;
  return nullptr;
}

std::uint32_t FakeHidBus::write(void* device, const std::uint8_t* report, std::uint32_t length) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto* handle = static_cast<Handle*>(device);
  const auto known = std::find_if(handles_.begin(), handles_.end(),
                                  [&](const auto& h) { return h.get() == handle; });
  if (known == handles_.end() || !handle->open) {
    ++closedWrites_;
    return kx::platform::kErrInvalidHandle;
  }
  const Device& d = devices_[handle->device];
  if (!d.plugged || d.generation != handle->generation) return kErrDeviceNotConnected;
  if (failingWrites_ > 0) {
    --failingWrites_;
    return 31;  // ERROR_GEN_FAILURE
  }
  if (length != d.length) ++wrongLength_;
  reports_.push_back(HidReport{d.path, std::vector<std::uint8_t>(report, report + length)});
  lock.unlock();
  written_.notify_all();
  return 0;
}

void FakeHidBus::close(void* device) {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto* handle = static_cast<Handle*>(device);
  for (const auto& h : handles_) {
    if (h.get() != handle) continue;
    if (!h->open) ++doubleCloses_;
    h->open = false;
  }
}

}  // namespace kx::testing
