// A scale driver against its simulated scale on a fake COM port.
#pragma once
#include <algorithm>
#include <memory>
#include <string>

#include "driver_fixture.h"
#include "kx/peripherals/balanca.h"
#include "kx/testing/scale_devices.h"

namespace peripherals_test {

constexpr std::uint8_t kEnqByte = 0x05;

class ScaleTest : public DriverTest {
 protected:
  struct Answer {
    std::int32_t status;
    double weight;
  };
  // One DrvBALANCA_LePeso after the scale had time to answer.
  Answer poll(std::uint32_t afterMs = 80) {
    clock.advance(afterMs);
    double weight = -99;
    const std::int32_t status = send(DrvBALANCA_LePeso, param(&weight));
    return {status, weight};
  }
  // Polls until the status is stable (at most `limit` polls); the last answer.
  Answer pollUntilStable(int limit = 40) {
    Answer a{};
    for (int i = 0; i < limit; ++i) {
      a = poll();
      if (a.status == PESO_ESTAVEL) break;
    }
    return a;
  }
  static std::size_t countOf(const kx::testing::Bytes& wire, std::uint8_t byte) {
    return static_cast<std::size_t>(std::count(wire.begin(), wire.end(), byte));
  }
};

// A driver whose simulated `Device` answers on COM1.
template <typename Device>
class ScaleOnCom1Test : public ScaleTest {
 protected:
  void openAndEnable() {
    ASSERT_EQ(send(DrvBALANCA_Abre), 0);
    send(DrvBALANCA_Habilita, 1);
  }
  // Lets earlier answers end (`quietMs`), starts over and asks for
  // `reading` once.
  void askAfresh(const std::string& reading, std::uint32_t quietMs) {
    clock.advance(quietMs);
    com1.stopSending();
    send(DrvBALANCA_Limpa);
    scale->setReading(reading);
    send(DrvBALANCA_Habilita, 1);
  }

  kx::testing::FakeSerialPort com1{1};
  std::unique_ptr<Device> scale;
};

}  // namespace peripherals_test
