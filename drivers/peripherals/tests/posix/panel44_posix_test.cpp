// Linux gives a process no keyboard-controller ports: without a simulated
// controller panel44 is refused them, and opens nothing.
#include "../driver_fixture.h"
#include "kx/peripherals/display.h"

namespace peripherals_test {
namespace {

class Panel44PosixTest : public DriverTest {};

TEST_F(Panel44PosixTest, OpenFailsWithATraceAndTheDriverStaysUsable) {
  start("panel44", "", "DisplayOperador");
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_EQ(send(DrvDISPLAY_Escreve, reinterpret_cast<DRVPARAM>("X"), 0x10001), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 40);
  EXPECT_TRUE(traced("display nao aberto"));
}

}  // namespace
}  // namespace peripherals_test
