// simpanel.d32 through DriverProc, its window served by the dialog script.
#include "driver_fixture.h"
#include "kx/peripherals/display.h"
#include "kx/testing/dialog_script.h"
#include "kx/testing/posix_only.h"

namespace peripherals_test {
namespace {

using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

// Control ids in the panel's window: two text lines, then the current column and row, both counted
// from 1.
enum : std::int32_t { kLine1 = 101, kLine2 = 102, kX = 103, kY = 104 };

// Packs a position as the driver takes it, row in the high 16 bits and column in the low 16: at(5,
// 2) is 0x20005. A column above 0xFFFF would spill into the row.
DRVPARAM at(int column, int row) { return (row << 16) | column; }

class SimPanelTest : public DriverTest {
 protected:
  void startWith(const std::string& ini = "") { start("simpanel", ini, "DisplayCliente"); }
  // The handler for dialog 2 must be registered before the driver is told to open, because the
  // window is created during that call.
  void open() {
    script.onModeless(2, [](ScriptedDialog&, int) {});
    ASSERT_EQ(send(DrvDISPLAY_Abre), DISPLAY_OK);
  }
  // Column 0 and row 0 together mean the current position, so a text can follow on from the one
  // before. A null text is allowed.
  std::int32_t write(const char* text, int column, int row) {
    return send(DrvDISPLAY_Escreve, reinterpret_cast<DRVPARAM>(text), at(column, row));
  }
  // The newest window. At least one must have been shown, since back() on an empty list is
  // undefined.
  const kx::testing::ShownDialog& window() const { return script.dialogs().back(); }
  // What the window shows now in `control`.
  std::string shown(std::int32_t control) const {
    // The list holds the texts in the order they were set, so the last match is the current one. A
    // control that was never set gives an empty string.
    std::string last;
    for (const auto& t : window().texts) {
      if (t.control == control) last = t.text;
    }
    return last;
  }
  std::string ini() const { return checkout->readFile("korvanix.ini"); }

  // Held by pointer so that a test can destroy the script and fall back to the platform's own
  // dialogs; `script` must not be used after that. The holder has to be declared first, as the
  // reference is bound to its object.
  std::unique_ptr<DialogScript> scriptHolder = std::make_unique<DialogScript>();
  DialogScript& script = *scriptHolder;
};

// An empty ini gives 40 columns. The total of two windows at the end also shows that the refused
// second open created none.
TEST_F(SimPanelTest, OpenShowsATopmostWindowOfItsOwn) {
  startWith();
  open();
  ASSERT_EQ(script.dialogs().size(), 1u);
  EXPECT_TRUE(window().modeless);
  EXPECT_FALSE(window().owned);
  EXPECT_EQ(window().placement, kx::platform::kModelessTopmost | kx::platform::kModelessOwnerless);
  EXPECT_EQ(shown(kLine1), std::string(40, ' '));
  EXPECT_EQ(shown(kX), "1");
  EXPECT_EQ(shown(kY), "1");
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_JAABERTO);
  EXPECT_EQ(send(DrvDISPLAY_Fecha), DISPLAY_OK);
  ASSERT_TRUE(window().ended);
  EXPECT_EQ(window().title, "Display de Vídeo");
  open();
  EXPECT_EQ(script.dialogs().size(), 2u);
}

// With 10 columns, "0123456789" written at column 8 has room for three characters, "012", and
// leaves the position at 11. A write that goes on from there succeeds but copies nothing. A null
// text still moves the position, here to column 2.
TEST_F(SimPanelTest, TextIsCopiedFromThePositionAndCutAtTheLineEnd) {
  startWith("[DisplaySimulado]\r\nNColunas=10\r\n");
  open();
  ASSERT_EQ(write("ABC", 1, 2), DISPLAY_OK);
  EXPECT_EQ(shown(kLine2), "ABC       ");
  EXPECT_EQ(shown(kX), "4");
  EXPECT_EQ(shown(kY), "2");
  ASSERT_EQ(write("D\xC7", 0, 0), DISPLAY_OK);  // shown as it comes, not folded
  EXPECT_EQ(shown(kLine2), "ABCD\xC7     ");
  ASSERT_EQ(write("0123456789", 8, 1), DISPLAY_OK);
  EXPECT_EQ(shown(kLine1), "       012");
  EXPECT_EQ(shown(kX), "11");  // one past the last column
  ASSERT_EQ(write("more", 0, 0), DISPLAY_OK);
  EXPECT_EQ(shown(kLine1), "       012");
  EXPECT_EQ(write(nullptr, 2, 1), DISPLAY_OK);  // no text: nothing copied
  EXPECT_EQ(shown(kLine1), "       012");
  EXPECT_EQ(shown(kX), "2");
  ASSERT_EQ(send(DrvDISPLAY_Limpa), DISPLAY_OK);
  EXPECT_EQ(shown(kLine1), std::string(10, ' '));
  EXPECT_EQ(shown(kLine2), std::string(10, ' '));
}

TEST_F(SimPanelTest, PositionsBeyondTheLinesChangeNothing) {
  startWith("[DisplaySimulado]\r\nNColunas=20\r\n");
  open();
  ASSERT_EQ(send(DrvDISPLAY_Posiciona, at(5, 2)), DISPLAY_OK);
  // One coordinate out of range is enough for a refusal, even when the other is 0 or valid.
  const struct { int column, row; } refused[] = {{21, 1}, {1, 3}, {0xFFFF, 0}, {0, 0xFFFF}};
  for (const auto& r : refused) {
    EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(r.column, r.row)), DISPLAY_FORADAFAIXA);
    EXPECT_EQ(write("X", r.column, r.row), DISPLAY_FORADAFAIXA);
  }
  // Still the position set at the start: neither the refused moves nor the refused writes have
  // shifted it.
  EXPECT_EQ(shown(kX), "5");
  EXPECT_EQ(shown(kY), "2");
  EXPECT_EQ(shown(kLine2), std::string(20, ' '));
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 20);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 2), 2);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 3), DISPLAY_FORADAFAIXA);
  EXPECT_EQ(send(DrvDISPLAY_Cursor, 0x10005), DISPLAY_OK);
}

// The line buffers hold 127 characters: a larger setting must not let a
// write run past them.
TEST_F(SimPanelTest, ColumnCountIsKeptWithinOneTo127) {
  // 127 and 128 sit on either side of the limit. Zero and an empty setting are raised to 1; they
  // do not fall back to the default of 40.
  const struct {
    const char* setting;
    std::int32_t columns;
  } cases[] = {{"500", 127}, {"128", 127}, {"127", 127}, {"0", 1}, {"", 1}, {"7", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    // The module of the case before must be finished before startWith() loads the next one. The
    // first case has none yet.
    if (host) {
      host->finish();
      host.reset();
    }
    startWith(std::string("[DisplaySimulado]\r\nNColunas=") + c.setting + "\r\n");
    EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), c.columns);
    // Longer than the largest line, so the cut at the line end is exercised for every setting. No
    // window is open here; writes and moves work on the driver's own lines.
    const std::string text(300, 'W');
    EXPECT_EQ(write(text.c_str(), 1, 1), DISPLAY_OK);
    EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(c.columns, 1)), DISPLAY_OK);
    EXPECT_EQ(send(DrvDISPLAY_Posiciona, at(c.columns + 1, 1)), DISPLAY_FORADAFAIXA);
  }
}

TEST_F(SimPanelTest, WithoutAScreenOpenFailsWithATrace) {
  KX_SKIP_ON_WINDOWS("Windows has a screen to show the window on");
  startWith();
  scriptHolder.reset();  // the platform's own dialogs: headless here
  EXPECT_EQ(send(DrvDISPLAY_Abre), DISPLAY_FALHA);
  EXPECT_TRUE(traced("sem tela"));
  EXPECT_EQ(write("ABC", 1, 1), DISPLAY_OK);  // the lines are still kept
}

// In the dialog 0 and an empty field store the default of 40, whereas the same values read from
// the ini become 1. The row with 33 comes last because the checks after the loop build on it.
TEST_F(SimPanelTest, ConfigureKeepsTheColumnsWithinRange) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"0", "NColunas=40"}, {"", "NColunas=40"}, {"999", "NColunas=127"}, {"33", "NColunas=33"}};
  startWith();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    script.on(1, [&](ScriptedDialog& d) {
      // In dialog 1 id 101 is the column field; the same number is the first text line in the
      // panel's window.
      d.type(101, c.typed);
      d.click(kx::platform::kIdOk);
    });
    EXPECT_EQ(send(DM_CONFIGURE, 0x7FFF0001), 1);
    EXPECT_NE(ini().find(c.stored), std::string::npos) << ini();
  }
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 33);
  // Cancel answers 0 and discards the 12 that was typed.
  script.on(1, [](ScriptedDialog& d) {
    d.type(101, "12");
    d.click(kx::platform::kIdCancel);
  });
  EXPECT_EQ(send(DM_CONFIGURE, 0), 0);
  EXPECT_EQ(send(DrvDISPLAY_Dimensao, 1), 33);
  // Removing deletes the whole section from the ini, and installing writes it again with the 33
  // columns the driver still holds in memory.
  EXPECT_EQ(send(DM_REMOVE), 1);
  EXPECT_EQ(ini().find("DisplaySimulado"), std::string::npos);
  EXPECT_EQ(send(DM_INSTALL), 1);
  EXPECT_NE(ini().find("NColunas=33"), std::string::npos);
}

}  // namespace
}  // namespace peripherals_test
