// A scale and a reader driver against their simulators on real
// pseudo-terminals: the library opens the pty's slave through its termios
// backend, as it opens a serial port. A pty keeps no parity bit and has no
// modem lines, so the drivers run at no parity and the Urano RTS request is
// tried only on the fake port.
#include <memory>

#include "driver_fixture.h"
#include "kx/peripherals/balanca.h"
#include "kx/peripherals/leitora.h"
#include "kx/testing/pty_link.h"
#include "kx/testing/reader_devices.h"
#include "kx/testing/scale_devices.h"

namespace peripherals_test {
namespace {

class PtyTest : public DriverTest {
 protected:
  // Lets the pty carry what is on its way: the link is served at each read
  // of the clock.
  void pass(int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
      clock.advance(1);
      clock.read();
    }
  }
};

TEST_F(PtyTest, FilizolaWeighingThroughThePty) {
  auto link = kx::testing::openPtyLink(1, clock);
  ASSERT_NE(link, nullptr);
  kx::testing::FilizolaScale scale(*link, kx::testing::FilizolaScale::Model::kBp15);
  scale.setReading("02750");
  start("scalefz", "[FilizolaCaixa]\r\nPortaDeComunicacao=COM1:9600,N,8,1\r\nModelo=1\r\n",
        "BalancaDeCaixa");
  ASSERT_EQ(send(DrvBALANCA_Abre), 0);
  send(DrvBALANCA_Habilita, 1);
  std::int32_t status = -99;
  double weight = 0;
  for (int i = 0; i < 30 && status != PESO_ESTAVEL; ++i) {
    pass(30);
    status = send(DrvBALANCA_LePeso, param(&weight));
  }
  EXPECT_EQ(status, PESO_ESTAVEL);
  EXPECT_EQ(weight, 2750);
  EXPECT_EQ(send(DrvBALANCA_Fecha), 0);
}

TEST_F(PtyTest, BarcodeThroughThePty) {
  auto link = kx::testing::openPtyLink(2, clock);
  ASSERT_NE(link, nullptr);
  kx::testing::BarcodeScanner scanner(*link);
  start("laser", "[LeitoraLaser]\r\nPortaDeComunicacao=COM2:9600,N,8,1\r\n", "LeitoraDeBarras");
  ASSERT_EQ(send(DrvLEITORA_Abre), 0);
  send(DrvLEITORA_Habilita, 1);
  scanner.scan("7891000100103");
  char code[65] = {};
  std::int32_t length = LEITORA_SEMDADOS;
  for (int i = 0; i < 20 && length < 0; ++i) {
    pass(20);
    length = send(DrvLEITORA_LeCodigo, 64, param(code));
  }
  EXPECT_EQ(length, 13);
  EXPECT_STREQ(code, "7891000100103");
  EXPECT_EQ(send(DrvLEITORA_Fecha), 0);
}

}  // namespace
}  // namespace peripherals_test
