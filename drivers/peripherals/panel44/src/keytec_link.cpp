#include "keytec_link.h"

#include "kx/platform/port_io.h"

namespace kx::panel44 {
namespace {

constexpr std::uint16_t kDataPort = 0x60;
constexpr std::uint16_t kStatusPort = 0x64;
constexpr std::uint8_t kInputFull = 0x02;
constexpr std::uint32_t kPollLimit = 65536;

bool waitInputFree() {
  for (std::uint32_t i = 0; i < kPollLimit; ++i) {
    if ((kx::platform::readPort(kStatusPort) & kInputFull) == 0) return true;
  }
  return false;
}

}  // namespace

bool KeytecLink::allowed() {
  if (!probed_) {
    refusal_ = kx::platform::portAccess();
    probed_ = true;
  }
  return refusal_ == 0;
}

bool KeytecLink::sendByte(std::uint8_t byte) {
  if (!allowed() || !waitInputFree()) return false;
  kx::platform::writePort(kDataPort, byte);
  // Nothing is read back: a controller slow to take the byte only delays
  // the next one, which waits for the buffer again.
  waitInputFree();
  return true;
}

bool KeytecLink::sendPair(std::uint8_t prefix, std::uint8_t value) {
  if (partnerOwed_) {
    if (!sendByte(owedPartner_)) return false;
    partnerOwed_ = false;
  }
  if (!sendByte(prefix)) return false;
  if (!sendByte(value)) {
    partnerOwed_ = true;
    owedPartner_ = value;
    return false;
  }
  return true;
}

}  // namespace kx::panel44
