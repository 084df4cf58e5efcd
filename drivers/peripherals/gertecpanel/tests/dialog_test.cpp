// gertecpanel's configuration dialog through DM_CONFIGURE, answered by a
// dialog script.
#include "gertecpanel_fixture.h"
#include "kx/testing/dialog_script.h"

namespace peripherals_test {
namespace {

using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

constexpr std::int32_t kPs2Radio = 101;
constexpr std::int32_t kUsbRadio = 102;
constexpr std::int32_t kQueueCheck = 103;

class GertecDialogTest : public GertecPanelTest {
 protected:
  std::string ini() const { return checkout->readFile("korvanix.ini"); }
};

// What the dialog shows for the settings found; cancelling writes nothing.
TEST_F(GertecDialogTest, ShowsTheSettingsAndCancelChangesNothing) {
  struct Case {
    const char* ini;
    bool usb;
    bool queue;
  };
  const Case cases[] = {
      {"", false, true},
      {"[DiplayGertec]\r\nModelo=1\r\nUsarFila=1\r\n", false, true},
      {"[DiplayGertec]\r\nModelo=2\r\nUsarFila=0\r\n", true, false},
      // Any model but 1 loads gertecusb.dll; only exactly 1 turns the queue on.
      {"[DiplayGertec]\r\nModelo=3\r\nUsarFila=7\r\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    startWithIni(c.ini);
    DialogScript script;
    script.on(1, [&](ScriptedDialog& d) {
      EXPECT_EQ(d.checked(kPs2Radio), !c.usb);
      EXPECT_EQ(d.checked(kUsbRadio), c.usb);
      EXPECT_EQ(d.checked(kQueueCheck), c.queue);
      d.click(kUsbRadio);
      d.click(kQueueCheck);
      d.click(kx::platform::kIdCancel);
    });
    const std::string before = ini();
    EXPECT_EQ(host->configure(), 0);
    EXPECT_EQ(ini(), before);
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].title, "Teclado Gertec");
    TearDown();
  }
}

// OK writes both keys, and the next open goes by them: here the PS/2
// keyboard without the queue, so the stand-in gets each call at once.
TEST_F(GertecDialogTest, OkWritesBothKeysAndTheNextOpenUsesThem) {
  startWithIni("[DiplayGertec]\r\nModelo=2\r\nUsarFila=1\r\n");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(kPs2Radio);
    d.click(kQueueCheck);
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_NE(ini().find("Modelo=1"), std::string::npos) << ini();
  EXPECT_NE(ini().find("UsarFila=0"), std::string::npos) << ini();
  ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  clearCalls();
  EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(0, 1)), DISPLAY_FORADAFAIXA);  // no queue
  EXPECT_EQ(write("ok", 3, 2), DISPLAY_OK);
  EXPECT_EQ(calls(), (std::vector<Call>{go(2, 3), text("ok"), go(1, 40)}));
}

TEST_F(GertecDialogTest, OkWithTheUsbKeyboardAndTheQueueWritesTwoAndOne) {
  startWithIni("");
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    d.click(kUsbRadio);
    d.click(kx::platform::kIdOk);
  });
  EXPECT_EQ(host->configure(), 1);
  EXPECT_NE(ini().find("Modelo=2"), std::string::npos) << ini();
  EXPECT_NE(ini().find("UsarFila=1"), std::string::npos) << ini();
}

}  // namespace
}  // namespace peripherals_test
