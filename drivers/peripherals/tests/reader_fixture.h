// A reader driver against its simulated reader on a fake COM port.
#pragma once
#include <string>

#include "driver_fixture.h"
#include "kx/peripherals/leitora.h"

namespace peripherals_test {

class ReaderTest : public DriverTest {
 protected:
  struct Code {
    std::int32_t result;
    std::string text;
  };
  // DrvLEITORA_LeCodigo into a buffer of `size`, after the reader had time to send.
  Code take(std::int32_t size = 200, std::uint32_t afterMs = 0) {
    clock.advance(afterMs);
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 0) + 8, '#');
    const std::int32_t r = send(DrvLEITORA_LeCodigo, size, param(buffer.data()));
    if (r < 0) return {r, {}};
    const auto end = buffer.find('\0');
    return {r, buffer.substr(0, end == std::string::npos ? static_cast<std::size_t>(size) : end)};
  }
  std::int32_t peek() { return send(DrvLEITORA_LeCodigo, 200, 0); }
};

}  // namespace peripherals_test
