/*
 * Opens the port driver and passes single bytes through ports 0x60 and 0x64. A send drains old
 * output, waits for room, writes, then reads the answer; without an open driver it returns 0 and
 * touches no port.
 */
#include "ps2_link.h"

#include "driver_install.h"
#include "kx/platform/clock.h"

namespace kx::gertecusb {
namespace {

constexpr std::uint16_t kData = 0x60;
constexpr std::uint16_t kStatus = 0x64;
constexpr std::uint8_t kInputFull = 0x02;
constexpr std::uint8_t kOutputFull = 0x01;
constexpr std::uint8_t kResend = 0xFE;

}  // namespace

bool Ps2Link::open() {
  closePortDriver(driver_);
  driver_ = openPortDriver();
  return driver_.isOpen();
}

void Ps2Link::close() { closePortDriver(driver_); }

// A port the driver cannot read reads as an absent one.
std::uint8_t Ps2Link::read(std::uint16_t port) {
  // 0xFF has both status bits set: the wait for room uses up its polls, while the wait for a reply
  // ends at once.
  std::uint8_t value = 0xFF;
  if (!driver_.readPort(port, &value)) return 0xFF;
  return value;
}

std::uint8_t Ps2Link::send(std::uint8_t byte, bool patient) {
  using kx::platform::sleepMs;
  if (!isOpen()) return 0;
  read(kData);  // empties a byte left over
  const int inputPolls = patient ? 10 : 2;
  const std::uint32_t inputPause = patient ? 2 : 1;
  for (int i = 0; i < inputPolls && (read(kStatus) & kInputFull) != 0; ++i) {
    sleepMs(inputPause);
  }
  write(kData, byte);
  const int outputPolls = patient ? 5 : 2;
  for (int i = 0; i < outputPolls && (read(kStatus) & kOutputFull) == 0; ++i) {
    if (patient) sleepMs(1);
  }
  const std::uint8_t reply = read(kData);
  // The byte is repeated once and 0xFE is still returned; an answer to the repeat is left for the
  // next send to drain.
  if (reply == kResend) {
    write(kData, byte);
    sleepMs(1);
  }
  return reply;
}

}  // namespace kx::gertecusb
