// A HID bus for tests. While it lives, every HID call of the process
// (loaded libraries too) reaches it: devices by vendor and product id with
// any output report length, unplugged and plugged again, the next N writes
// failing, a listing that fails. Reports written are kept per device. Safe
// to use from a library's worker threads.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct KxHidBus;

namespace kx::testing {

struct HidReport {
  std::string device;  // the path it went to
  std::vector<std::uint8_t> bytes;
  // The report's command and data as the TEC-65 reads them (bytes 1 and 2.. ).
  std::uint8_t command() const { return bytes.size() > 1 ? bytes[1] : 0; }
  std::vector<std::uint8_t> data() const;
};

class FakeHidBus {
 public:
  FakeHidBus();
  ~FakeHidBus();
  FakeHidBus(const FakeHidBus&) = delete;
  FakeHidBus& operator=(const FakeHidBus&) = delete;

  static FakeHidBus* current();
  static const KxHidBus* route();

  // Adds a plugged device; answers its path.
  std::string plug(std::uint16_t vendorId, std::uint16_t productId,
                   std::uint16_t outputReportLength = 65);
  // Unplugs (open handles fail their writes) or plugs a device in again.
  void setPlugged(const std::string& path, bool plugged);
  void failWrites(std::uint32_t count);
  void failEnumeration(bool failing);

  std::vector<HidReport> reports() const;
  void clearReports();
  // Waits (real time, bounded) until at least `count` reports were written.
  bool waitForReports(std::size_t count, std::chrono::milliseconds limit) const;
  int openHandles() const;
  int enumerations() const;
  // Writes longer or shorter than the device's report length.
  int wrongLengthWrites() const;
  // Writes to a handle already closed, and handles closed twice.
  int closedHandleWrites() const;
  int doubleCloses() const;

  // Used by the seam.
  std::uint32_t enumerate(void* context, void (*found)(void*, const char*, std::uint16_t,
                                                       std::uint16_t, std::uint16_t));
  void* open(const char* path, std::uint32_t* error);
  std::uint32_t write(void* device, const std::uint8_t* report, std::uint32_t length);
  void close(void* device);

 private:
  struct Device {
    std::string path;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::uint16_t length;
    bool plugged = true;
    std::uint32_t generation = 0;  // bumped at each unplug
  };
  struct Handle {
    std::size_t device;
    std::uint32_t generation;
    bool open = true;
  };
  mutable std::mutex mutex_;
  mutable std::condition_variable written_;
  std::vector<Device> devices_;
  std::vector<std::unique_ptr<Handle>> handles_;
  std::vector<HidReport> reports_;
  std::uint32_t failingWrites_ = 0;
  bool failEnumeration_ = false;
  int enumerations_ = 0;
  int wrongLength_ = 0;
  int closedWrites_ = 0;
  int doubleCloses_ = 0;
  FakeHidBus* previous_;
};

}  // namespace kx::testing
