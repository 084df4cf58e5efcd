// A scale driver against its simulated scale on a fake COM port.
#pragma once
#include <algorithm>
#include <memory>
#include <span>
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
  // `quietMs`: how long earlier answers take to end before a fresh request.
  explicit ScaleOnCom1Test(std::uint32_t quietMs = 0) : quietMs_(quietMs) {}

  void openAndEnable() {
    ASSERT_EQ(send(DrvBALANCA_Abre), 0);
    send(DrvBALANCA_Habilita, 1);
  }
  // Lets earlier answers end, starts over and asks for `reading` once.
  void askAfresh(const std::string& reading) {
    clock.advance(quietMs_);
    com1.stopSending();
    send(DrvBALANCA_Limpa);
    scale->setReading(reading);
    send(DrvBALANCA_Habilita, 1);
  }

  struct FaultCase {
    const char* name;
    kx::testing::ScaleFault fault;
    std::int32_t status;
  };
  // Each fault spoils the answer to a fresh request for `reading`; the
  // LePeso `waitMs` later answers the case's status within `boundMs`.
  void expectFaultsAnswered(std::span<const FaultCase> cases, const std::string& reading,
                            std::uint32_t waitMs, std::uint32_t boundMs) {
    for (const FaultCase& c : cases) {
      SCOPED_TRACE(c.name);
      scale->planFaults({c.fault});
      askAfresh(reading);
      clock.advance(waitMs);
      const std::uint32_t before = clock.now();
      double weight = -99;
      EXPECT_EQ(send(DrvBALANCA_LePeso, param(&weight)), c.status);
      EXPECT_LT(clock.now() - before, boundMs);
    }
  }

  kx::testing::FakeSerialPort com1{1};
  std::unique_ptr<Device> scale;

 private:
  std::uint32_t quietMs_;
};

}  // namespace peripherals_test
