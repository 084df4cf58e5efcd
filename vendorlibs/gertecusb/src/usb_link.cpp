/*
 * Keeps at most one open HID handle, writes padded reports to it and searches the device list
 * again when a write fails. Public methods that touch the handle take `transport_`, and the ones
 * ending in Locked rely on it being held, since the mutex is not recursive. `onUsb_` follows the
 * latest search or write and is atomic so that it can be read without the lock.
 */
#include "usb_link.h"

#include <algorithm>
#include <vector>

#include "debug_file.h"
#include "id_list.h"

namespace kx::gertecusb {
namespace {

// Re-discoveries tried at every call while the keyboard was never on USB,
// and failures after which a keyboard that was there counts as gone.
constexpr int kRediscoveryLimit = 30;
constexpr int kFailureLimit = 10;

bool matches(const IdLists& ids, const kx::platform::HidDeviceInfo& device) {
  for (std::size_t i = 0; i < kIdPairs; ++i) {
    // A zero in either half marks an unused pair. Vendor and product must match at the same index:
    // the vendor of one pair with the product of another is no match.
    if (ids.vendors[i] == 0 || ids.products[i] == 0) continue;
    if (ids.vendors[i] == device.vendorId && ids.products[i] == device.productId) return true;
  }
  return false;
}

}  // namespace

void UsbLink::reset() {
  const std::lock_guard<std::mutex> lock(transport_);
  device_.close();
  onUsb_ = false;
  failures_ = 0;
  rediscoveries_ = 0;
}

bool UsbLink::wasOnUsb() const {
  const std::lock_guard<std::mutex> lock(transport_);
  return wasOnUsb_;
}

void UsbLink::setWasOnUsb(bool was) {
  const std::lock_guard<std::mutex> lock(transport_);
  wasOnUsb_ = was;
}

bool UsbLink::discover() {
  const std::lock_guard<std::mutex> lock(transport_);
  return discoverLocked();
}

bool UsbLink::discoverLocked() {
  // The old handle goes first, so a search that finds nothing leaves no device open.
  device_.close();
  const IdLists ids = readIdLists();
  std::vector<kx::platform::HidDeviceInfo> present;
  bool found = false;
  if (!kx::platform::enumerateHidDevices(present)) {
    debugf("MemberIndex = %d, ContaDebug = %d, VID = 0x%4x, PID = 0x%0x, Length = %d\n", 0, 0, 0u,
           0u, 0);
    debugLine("#######################################################################\n");
  } else {
    for (const auto& info : present) {
      if (!matches(ids, info)) continue;
      kx::platform::HidDevice device = kx::platform::HidDevice::open(info.path);
      // A matching device that cannot be opened is passed over; a later match may still open.
      if (!device.isOpen()) continue;
      device_ = std::move(device);
      reportLength_ = info.outputReportLength != 0 ? info.outputReportLength : kMinimumReport;
      found = true;
      debugLine("Achei VID e PID!!!!\n");
      break;
    }
  }
  onUsb_ = found;
  debugLine(found ? "VerificaSeEhUSBHID = 85\n" : "VerificaSeEhUSBHID = 0\n");
  return found;
}

bool UsbLink::available() {
  if (onUsb_) return true;
  const std::lock_guard<std::mutex> lock(transport_);
  if (wasOnUsb_) {
    if (discoverLocked()) return true;
    // The increment comes before the comparison, so the eleventh failed search, not the tenth,
    // ends the searching for a keyboard that was there.
    if (++failures_ > kFailureLimit) {
      wasOnUsb_ = false;
      failures_ = 0;
    }
    return false;
  }
  if (rediscoveries_ < kRediscoveryLimit && discoverLocked()) {
    wasOnUsb_ = true;
    ++rediscoveries_;
    return true;
  }
  return false;
}

int UsbLink::send(std::uint8_t command, const std::uint8_t* data, std::size_t length) {
  // Byte 0 stays zero, ahead of command, length and data: command 24 with the character 'A'
  // becomes 0, 24, 1, 65.
  std::vector<std::uint8_t> report(3 + length);
  report[1] = command;
  report[2] = static_cast<std::uint8_t>(length);
  std::copy(data, data + length, report.begin() + 3);
  const std::lock_guard<std::mutex> lock(transport_);
  return writeLocked(report.data(), report.size());
}

int UsbLink::sendRaw(const std::uint8_t* bytes, std::size_t count) {
  const std::lock_guard<std::mutex> lock(transport_);
  return writeLocked(bytes, count);
}

int UsbLink::writeLocked(const std::uint8_t* report, std::size_t count) {
  // The buffer is built anew for each try because the search in between may change
  // `reportLength_`. Its size is the largest of the three values, which keeps both the copy and
  // the write within it.
  auto attempt = [&]() {
    // The device takes reports of its own length, which may be longer than
    // what was filled in: the rest goes out as zeros, never as whatever
    // follows the caller's bytes.
    std::vector<std::uint8_t> buffer(std::max({reportLength_, kMinimumReport, count}), 0);
    std::copy(report, report + count, buffer.begin());
    return device_.write(buffer.data(), static_cast<std::uint32_t>(reportLength_));
  };
  debugLine("Inicio da funcao HIDEnviaPacote\n");
  if (device_.isOpen()) {
    debugLine("hidhandle Não é NULO\n");
    if (attempt()) {
      onUsb_ = true;
      debugLine("WriteFile retornou != 0; ISTECUSB <= 85; Funcao retorna 0\n");
      return 0;
    }
    debugLine("WriteFile retornou 0\n");
    device_.close();
    onUsb_ = false;
  } else {
    debugLine("hidhandle É NULO Já de Cara\n");
  }
  // Reached with no handle or after a failed write. One search and one more write are the limit,
  // so a call makes two writes at most.
  if (discoverLocked() && attempt()) {
    onUsb_ = true;
    debugLine("WriteFile retornou != 0; ISTECUSB <= 85; Funcao retorna 0\n");
    return 0;
  }
  // The search may have just set the flag, so a failed second write has to clear it again.
  onUsb_ = false;
  debugLine("WriteFile retornou 0; ISTECUSB <= 0; Funcao retorna -1\n");
  return -1;
}

void UsbLink::closeDevice() {
  const std::lock_guard<std::mutex> lock(transport_);
  // `wasOnUsb_` is left alone, so available() still searches for a keyboard that was there before.
  device_.close();
  onUsb_ = false;
}

}  // namespace kx::gertecusb
