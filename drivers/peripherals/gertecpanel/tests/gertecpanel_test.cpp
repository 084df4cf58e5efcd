// gertecpanel.d32 through DriverProc, over the stand-in Tec44Win.dll and
// over gertecusb.dll on the simulated HID bus, with and without the queue.
#include <thread>

#include "gertecpanel_fixture.h"
#include "kx/testing/fake_desktop.h"
#include "kx/testing/fake_hid.h"
#include "kx/testing/input_system.h"

namespace peripherals_test {
namespace {

// Sends display messages to the driver and checks what reaches the keyboard: recorded calls for
// model 1, HID reports for model 2. Without the queue a send has made its library calls by the
// time it returns, so the list is compared at once. With the queue the worker makes them later, so
// those tests wait for a count or park a call first. A successful write comes out as three calls:
// go to the position, show the text, go to row 1, column 40.
TEST_F(GertecPanelTest, DirectCallsOnModel1PauseBeforeEachDisplayCall) {
  startWith(1, false);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  EXPECT_EQ(calls().at(0).call, kTec44Open);
  clearCalls();
  // The byte E7 is a c with cedilla; the library must get a plain c.
  EXPECT_EQ(write("Pre\xE7o", 5, 2), DISPLAY_OK);
  const auto c = calls();
  ASSERT_EQ(c, (std::vector<Call>{go(2, 5), text("Preco"), go(1, 40)}));
  // Three calls leave two gaps to measure; the pause before the first call has no earlier tick to
  // compare with.
  EXPECT_GE(c[1].tick - c[0].tick, 50u);
  EXPECT_GE(c[2].tick - c[1].tick, 50u);
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(0, 1)), DISPLAY_FORADAFAIXA);
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(41, 1)), DISPLAY_FORADAFAIXA);
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(40, 2)), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 40);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 2), 2);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 3), DISPLAY_FORADAFAIXA);
  const std::string hundred(100, 'h');
  clearCalls();
  write(hundred.c_str(), 1, 1);
  // Without the queue all 100 characters are passed on; the queue's test expects a cut at 80.
  EXPECT_EQ(calls().at(1).text, hundred);
}

TEST_F(GertecPanelTest, CloseLeavesTheBannerAndClosesTheKeyboard) {
  startWith(1, false);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  clearCalls();
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  EXPECT_EQ(calls(), (std::vector<Call>{ff(),
                                        go(1, 11),
                                        text("Sistema Korvanix 2"),
                                        go(2, 11),
                                        text("Caixa fechado"),
                                        {kTec44Close, 0, 0, "", 0}}));
  // A second close, with the display already closed, still answers OK.
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
}

TEST_F(GertecPanelTest, TheQueueCarriesCommandsOnItsWorker) {
  startWith(1, true);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  clearCalls();
  const std::string hundred(100, 'q');
  // The queue answers before the position is checked, so column 0 gets OK here where a direct call
  // gets DISPLAY_FORADAFAIXA.
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(0, 1)), DISPLAY_OK);        // ignored by the worker
  // 259 is 0x103: if just its low byte were kept, it would pass as column 3 and a go(1, 3) would
  // head the list below.
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(256 + 3, 1)), DISPLAY_OK);  // stored as 0
  EXPECT_EQ(write(hundred.c_str(), 2, 1), DISPLAY_OK);
  ASSERT_TRUE(waitCalls(3));
  EXPECT_EQ(calls(), (std::vector<Call>{go(1, 2), text(std::string(80, 'q')), go(1, 40)}));
}

TEST_F(GertecPanelTest, ClearDiscardsWritesNotYetShown) {
  startWith(1, true);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  clearCalls();
  holdNextCall();
  write("first", 1, 1);
  // Without this wait the worker might not have taken "first" yet, and the clear would discard it
  // as well.
  ASSERT_TRUE(waitHeld());
  write("second", 1, 2);
  write("third", 1, 2);
  send(DrvDISPLAY_Limpa);
  release();
  // Three calls finish the write already begun and the fourth is the clear; "second" and "third"
  // must leave no trace.
  ASSERT_TRUE(waitCalls(4));
  const auto c = calls();
  EXPECT_EQ(c, (std::vector<Call>{go(1, 1), text("first"), go(1, 40), ff()}));
}

TEST_F(GertecPanelTest, AMissingCallOrLibraryFailsTheOpen) {
  startWith(1, false, "tec44win_no_FormFeed");
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_TRUE(logged("Pelo menos uma funcao nao encontrada na DLL"));
  EXPECT_FALSE(traced("Pelo menos uma funcao nao encontrada na DLL"));
  // A write after the failed open still answers OK.
  EXPECT_EQ(write("x", 1, 1), DISPLAY_OK);
}

TEST_F(GertecPanelTest, ALibraryThatCannotBeLoadedFailsTheOpen) {
  // The empty name leaves Tec44Win.dll out of the checkout, so the open fails on the load itself.
  startWith(1, false, "");
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_TRUE(logged("Falha na carga do modulo gertecusb.dll"));
  EXPECT_FALSE(traced("Falha na carga do modulo gertecusb.dll"));
}

// A worker inside a slow call when the display is closed: the close waits
// for it, and a call past the bound leaves the library loaded under it.
TEST_F(GertecPanelTest, CloseWaitsForTheWorkerInASlowCall) {
  startWith(1, true);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  holdNextCall();
  write("slow", 1, 1);
  ASSERT_TRUE(waitHeld());
  std::atomic<bool> closed{false};
  // The close needs its own thread: it blocks until the parked call returns, and it is this thread
  // that releases that call.
  std::thread closing([&] {
    send(DrvDISPLAY_Fecha);
    closed = true;
  });
  EXPECT_TRUE(waitCalls(1));
  release();
  closing.join();
  EXPECT_TRUE(closed);
  // The banner came after the worker's last call, never beside it.
  const auto c = calls();
  ASSERT_GE(c.size(), 6u);
  // Counted from the end, because the open and the slow write are listed too: the last six are the
  // clear, two positions with their texts, and the keyboard's close.
  EXPECT_EQ(c[c.size() - 6], ff());
  EXPECT_EQ(c.back().call, kTec44Close);
}

// DM_FREE comes before the host unloads the module: the worker ends and the
// library goes there, never in the unload notification, where Windows lets
// no thread end (the unload would wait for the worker for ever).
TEST_F(GertecPanelTest, FreeEndsTheWorkerAndUnloadsTheLibraryWithoutItsClose) {
  startWith(1, true);
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  write("shown", 1, 1);
  // The open and the write's three calls; the list is cleared after them, so whatever close or
  // free sent to the library would show up below.
  ASSERT_TRUE(waitCalls(4));
  clearCalls();
  EXPECT_EQ(host->close(), 1);
  EXPECT_EQ(host->free(), 0);
  EXPECT_EQ(write("late", 1, 2), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  EXPECT_TRUE(calls().empty());
}

TEST_F(GertecPanelTest, ReopeningAndClosingInALoopWithTheQueue) {
  startWith(1, true);
  state_->pauseMs = 5;
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
    write("loop", 1, 1);
    // Opening again while the worker may still be busy makes the driver stop that worker first;
    // each round opens twice and closes once.
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);  // a second open
    write("again", 1, 2);
    ASSERT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  }
}

// Model 2: gertecusb.dll on the simulated TEC-65.
class GertecUsbPanelTest : public GertecPanelTest {
 protected:
  // These members are built before the test body runs, so the simulated hardware exists before
  // startWith loads the module.
  kx::testing::FakeHidBus bus;
  kx::testing::SimulatedInput input;
  kx::testing::FakeDesktop desktop;
};

TEST_F(GertecUsbPanelTest, TextGoesToTheTec65WithoutPauses) {
  bus.plug(0x1753, 0x0101);
  startWith(2, false, "");
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  bus.clearReports();
  const std::uint32_t before = clock.now();
  EXPECT_EQ(write("Oi", 3, 2), DISPLAY_OK);
  // The whole write takes less than one of model 1's pauses.
  EXPECT_LT(clock.now() - before, 50u);
  const auto reports = bus.reports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].command(), 23);
  // The report counts from 0 with the column first: column 3, row 2 becomes {2, 1}, and the final
  // column 40, row 1 becomes {39, 0}.
  EXPECT_EQ(reports[0].data(), (std::vector<std::uint8_t>{2, 1}));
  EXPECT_EQ(reports[1].data(), (std::vector<std::uint8_t>{'O', 'i'}));
  EXPECT_EQ(reports[2].data(), (std::vector<std::uint8_t>{39, 0}));
  bus.clearReports();
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  EXPECT_EQ(bus.reports().front().command(), 20);
  EXPECT_FALSE(input.lowLevelHooked());
}

TEST_F(GertecUsbPanelTest, TheQueueAndSecondOpensOverTheTec65) {
  bus.plug(0x1753, 0x0101);
  startWith(2, true, "");
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
    write("usb", 1, 1);
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
    ASSERT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  }
  EXPECT_FALSE(input.lowLevelHooked());
  // No report may go out through a handle that a second open or a close has already closed.
  EXPECT_EQ(bus.closedHandleWrites(), 0);
}

}  // namespace
}  // namespace peripherals_test
