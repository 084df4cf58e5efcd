#include "ps2_link.h"

#include "kx/platform/clock.h"
#include "kx/platform/port_io.h"

namespace kx::gertecusb {
namespace {

constexpr std::uint16_t kData = 0x60;
constexpr std::uint16_t kStatus = 0x64;
constexpr std::uint8_t kInputFull = 0x02;
constexpr std::uint8_t kOutputFull = 0x01;
constexpr std::uint8_t kResend = 0xFE;

}  // namespace

bool Ps2Link::open() {
  open_ = kx::platform::portAccess() == 0;
  return open_;
}

std::uint8_t Ps2Link::send(std::uint8_t byte, bool patient) {
  using namespace kx::platform;
  if (!open_) return 0;
  readPort(kData);  // empties a byte left over
  const int inputPolls = patient ? 10 : 2;
  const std::uint32_t inputPause = patient ? 2 : 1;
  for (int i = 0; i < inputPolls && (readPort(kStatus) & kInputFull) != 0; ++i) {
    sleepMs(inputPause);
  }
  writePort(kData, byte);
  const int outputPolls = patient ? 5 : 2;
  for (int i = 0; i < outputPolls && (readPort(kStatus) & kOutputFull) == 0; ++i) {
    if (patient) sleepMs(1);
  }
  const std::uint8_t reply = readPort(kData);
  if (reply == kResend) {
    writePort(kData, byte);
    sleepMs(1);
  }
  return reply;
}

}  // namespace kx::gertecusb
