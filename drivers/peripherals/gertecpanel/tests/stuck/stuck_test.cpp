// gertecpanel.d32 with its queue worker stuck in a library call past the
// close's bound.
#include "../gertecpanel_fixture.h"

namespace peripherals_test {
namespace {

// A call that does not come back within the bound: the close gives up on
// the worker, keeps the library for it and says so in the log.
// A program of its own: the module pins itself for the stuck worker, so a
// later test would find this one still loaded, bound to this test's checkout.
using GertecPanelStuckTest = GertecPanelTest;
TEST_F(GertecPanelStuckTest, AWorkerStuckPastTheBoundKeepsTheLibrary) {
  startWith(1, true);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  holdNextCall();
  write("stuck", 1, 1);
  ASSERT_TRUE(waitHeld());
  // The bound runs on the tick counter: let each look at it take a second.
  clock.setStepPerRead(1000);
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  EXPECT_TRUE(traced("Thread da fila presa em chamada da DLL"));
  for (const auto& c : calls()) EXPECT_NE(c.call, kTec44Close);
  release();
  // The worker comes back to code and data that are still there.
  EXPECT_TRUE(waitCalls(3));
}

}  // namespace
}  // namespace peripherals_test
