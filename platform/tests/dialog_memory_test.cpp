// The in-memory dialog carries the operator's actions the way Windows'
// standard controls do, and the headless backend answers Cancel.
#include "kx/platform/dialog_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/testing/posix_only.h"

namespace {

using namespace kx::platform;

// A receipts-style dialog: a radio group whose third button enables an edit
// group; it posts itself a click after initialisation to set that up.
constexpr DialogControl kControls[] = {
    {101, ControlKind::kRadioButton, "&Nenhum", 10, 10, 100, 10, kCtlGroup | kCtlTabStop},
    {102, ControlKind::kRadioButton, "&Leitura", 10, 22, 100, 10, 0},
    {103, ControlKind::kRadioButton, "&Cupom", 10, 34, 100, 10, 0},
    {201, ControlKind::kGroupBox, "Registradores", 10, 50, 150, 40, kCtlGroup},
    {203, ControlKind::kEdit, nullptr, 20, 62, 20, 12, kCtlNumber | kCtlTabStop},
    {205, ControlKind::kEdit, nullptr, 20, 76, 20, 12, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta", 10, 95, 80, 10, kCtlGroup | kCtlTabStop},
    {120, ControlKind::kComboBox, "COM", 10, 110, 60, 80, kCtlSort | kCtlTabStop},
    {130, ControlKind::kListBox, nullptr, 10, 130, 150, 60, kCtlTabStops},
    {1, ControlKind::kDefaultButton, "OK", 10, 200, 40, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 60, 200, 40, 14, kCtlTabStop},
    {300, ControlKind::kButton, "Escondido", 110, 200, 40, 14, kCtlHidden},
};
// The leading 11 is the number the headless backend's trace line is later expected to contain.
constexpr DialogTemplate kTemplate = {11,  "Comprovantes", 200,
                                      220, kControls,      std::size(kControls)};

// Notes each command and trace line it hears and also plays the dialog's logic: the radio buttons
// switch the edit group, OK ends with 1, and Cancel ends with `endOnCancel` unless `takesCancel`
// is false.
struct Recorder final : DialogHandler {
  std::vector<std::pair<std::int32_t, std::int32_t>> commands;
  std::vector<std::string> traces;
  std::int32_t endOnCancel = 0;
  bool takesCancel = true;

  void onInit(DialogWindow& d) override {
    d.limitText(203, 2);
    d.limitText(205, 2);
    d.checkRadio(101, 103, 101);
    // The handler, not the template, sets the starting state: this click on 101 reaches onCommand,
    // finds 103 unchecked and disables 201 to 205.
    d.postCommand(101);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    commands.emplace_back(id, notification);
    if (id >= 101 && id <= 103) d.enableRange(201, 205, d.isChecked(103));
    if (id == kIdOk) d.end(1);
    if (id == kIdCancel && takesCancel) d.end(endOnCancel);
  }
  void trace(const char* line) noexcept override { traces.emplace_back(line); }
};

// Answers each message box with OK and keeps its text; a child dialog is reported as not shown.
struct NoHost final : MemoryDialogHost {
  std::vector<std::string> boxes;
  std::int32_t messageBox(MemoryDialog&, const char* text, const char*, std::uint32_t) override {
    boxes.emplace_back(text);
    return kIdOk;
  }
  std::intptr_t runChild(MemoryDialog&, const DialogTemplate&, DialogHandler&) override {
    return kDialogNotShown;
  }
};

// Members are built in the order they are declared, so the handler and host exist before the
// dialog that is given them. GoogleTest builds a new fixture for each test, so no commands carry
// over; each test calls init() itself.
struct MemoryDialogTest : ::testing::Test {
  Recorder handler;
  NoHost host;
  MemoryDialog dialog{kTemplate, handler, host};
};

TEST_F(MemoryDialogTest, APostedClickArrivesAfterInitialisation) {
  dialog.init();
  // Exactly one command: the limits and the checkRadio call made during initialisation report none
  // of their own.
  ASSERT_EQ(handler.commands.size(), 1u);
  EXPECT_EQ(handler.commands[0].first, 101);
  EXPECT_FALSE(dialog.isEnabled(203));
  EXPECT_FALSE(dialog.isEnabled(201));
}

TEST_F(MemoryDialogTest, ARadioClickClearsItsGroupOnlyAndEnablesTheEdits) {
  dialog.init();
  // Set directly to have a checked control outside the radio group when 103 is clicked.
  dialog.setChecked(110, true);
  // An empty answer means the operator's action was accepted; a refused one gives a text.
  EXPECT_EQ(dialog.click(103), "");
  EXPECT_FALSE(dialog.isChecked(101));
  EXPECT_FALSE(dialog.isChecked(102));
  EXPECT_TRUE(dialog.isChecked(103));
  EXPECT_TRUE(dialog.isChecked(110)) << "a check box of another group is left alone";
  EXPECT_TRUE(dialog.isEnabled(203));
  EXPECT_TRUE(dialog.isEnabled(205));
}

// After init() the edit 203 is disabled, 300 is hidden by its template flag, and no control has
// the id 999.
TEST_F(MemoryDialogTest, DisabledAndHiddenControlsRefuseTheOperator) {
  dialog.init();
  EXPECT_NE(dialog.type(203, "12"), "");
  EXPECT_NE(dialog.click(300), "");
  EXPECT_NE(dialog.click(999), "");
  EXPECT_NE(dialog.click(203), "") << "an edit is no button";
}

TEST_F(MemoryDialogTest, TypingKeepsToTheLimitAndToDigitsWhereTheEditTakesNumbers) {
  dialog.init();
  // The edits start disabled, so the third radio button has to be clicked before anything can be
  // typed.
  ASSERT_EQ(dialog.click(103), "");
  // 203 takes digits only: the "x" is dropped, "4" and "5" fill the limit of two, and "7" no
  // longer fits.
  EXPECT_EQ(dialog.type(203, "4x57"), "");
  EXPECT_EQ(dialog.text(203), "45");
  // 205 has the same limit but no number flag, so the letter stays and only "z" is lost.
  EXPECT_EQ(dialog.type(205, "a9z"), "");
  EXPECT_EQ(dialog.text(205), "a9");
  dialog.setText(205, "longer than the limit");
  EXPECT_EQ(dialog.text(205), "longer than the limit") << "the limit binds the operator only";
}

TEST_F(MemoryDialogTest, CheckBoxesToggleOnEachClick) {
  dialog.init();
  ASSERT_EQ(dialog.click(110), "");
  EXPECT_TRUE(dialog.isChecked(110));
  ASSERT_EQ(dialog.click(110), "");
  EXPECT_FALSE(dialog.isChecked(110));
}

TEST_F(MemoryDialogTest, SortedCombosInsertInOrderAndTheirTextIsTheSelection) {
  dialog.init();
  // addItem answers the index where the item went. "com1" goes in before "COM3" at 0 and "COM2"
  // between them at 1. The order ignores case; by character code "com1" would come last.
  EXPECT_EQ(dialog.addItem(120, "COM3"), 0);
  EXPECT_EQ(dialog.addItem(120, "com1"), 0);
  EXPECT_EQ(dialog.addItem(120, "COM2"), 1);
  EXPECT_EQ(dialog.text(120), "") << "nothing selected yet";
  dialog.select(120, 2);
  EXPECT_EQ(dialog.text(120), "COM3");
  // The search ignores case as well: "COM1" finds the item stored as "com1".
  EXPECT_EQ(dialog.findItem(120, "COM1"), 0);
  EXPECT_EQ(dialog.chooseText(120, "COM2"), "");
  EXPECT_EQ(dialog.selection(120), 1);
  // A choice made as the operator reaches the handler as a selection change, the last command
  // heard.
  EXPECT_EQ(handler.commands.back(), std::make_pair(120, std::int32_t{kNotifySelChange}));
  EXPECT_NE(dialog.chooseText(120, "COM9"), "");
  dialog.select(120, 7);
  EXPECT_EQ(dialog.selection(120), -1) << "an index out of range clears the selection";
}

TEST_F(MemoryDialogTest, ListItemsKeepTheirTabsAndTheTabStopsAreKept) {
  dialog.init();
  const std::int32_t stops[] = {120};
  dialog.setTabStops(130, stops, 1);
  dialog.addItem(130, "                        Modelo:\tX");
  EXPECT_EQ(dialog.item(130, 0), "                        Modelo:\tX");
  // ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(dialog.control(130), nullptr);
  EXPECT_EQ(dialog.control(130)->tabStops, std::vector<std::int32_t>{120});
}

TEST_F(MemoryDialogTest, TextsAreCutToTheCallersBuffer) {
  dialog.init();
  dialog.setText(205, "123456");
  char buffer[4];
  // Four bytes hold three characters and the terminator; the count returned leaves the terminator
  // out. With a size of 0 the answer is 0.
  EXPECT_EQ(dialog.getText(205, buffer, sizeof buffer), 3u);
  EXPECT_STREQ(buffer, "123");
  EXPECT_EQ(dialog.getText(205, buffer, 0), 0u);
}

TEST_F(MemoryDialogTest, EndingStopsCommandsAndPostedOnes) {
  dialog.init();
  dialog.postCommand(102);
  ASSERT_EQ(dialog.click(kIdOk), "");
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(dialog.result(), 1);
  // Counted after the OK click, so only a command delivered once the dialog has ended could raise
  // it.
  const std::size_t heard = handler.commands.size();
  dialog.command(102);
  EXPECT_EQ(handler.commands.size(), heard);
  EXPECT_NE(dialog.click(2), "");
}

TEST(HeadlessDialog, AnswersCancelAndSaysSoInATraceLine) {
  KX_SKIP_ON_WINDOWS("no headless backend there: Windows shows the dialog itself");
  Recorder handler;
  // The value the handler ends with on Cancel is what runDialog must return.
  handler.endOnCancel = 0;
  EXPECT_EQ(runDialog(kTemplate, handler, nullptr), 0);
  ASSERT_FALSE(handler.commands.empty());
  EXPECT_EQ(handler.commands.back().first, kIdCancel);
  // One trace line for the whole run, which must carry both "sem tela" (no screen) and the
  // template's number.
  ASSERT_EQ(handler.traces.size(), 1u);
  EXPECT_NE(handler.traces[0].find("sem tela"), std::string::npos);
  EXPECT_NE(handler.traces[0].find("11"), std::string::npos);
}

TEST(HeadlessDialog, ADialogThatWillNotTakeCancelIsNotShown) {
  KX_SKIP_ON_WINDOWS("no headless backend there: Windows shows the dialog itself");
  Recorder handler;
  // The handler hears Cancel but does not end the dialog. With no operator to close it, runDialog
  // has to return kDialogNotShown instead of waiting.
  handler.takesCancel = false;
  EXPECT_EQ(runDialog(kTemplate, handler, nullptr), kDialogNotShown);
}

// The answer follows the buttons offered: OK where it is the only one, Cancel beside OK, No beside
// Yes. The icon flags combined with them must not change it.
TEST(HeadlessDialog, MessageBoxesAnswerCancelOrNoWhereOffered) {
  KX_SKIP_ON_WINDOWS("no headless backend there: Windows shows the dialog itself");
  EXPECT_EQ(messageBox(nullptr, "x", "y", kMbOk | kMbIconWarning), kIdOk);
  EXPECT_EQ(messageBox(nullptr, "x", "y", kMbOkCancel), kIdCancel);
  EXPECT_EQ(messageBox(nullptr, "x", "y", kMbYesNo | kMbIconQuestion), kIdNo);
}

// pump() answers true while the dialog is up, and its controls can be changed between calls. Once
// end() has been called, the next pump() gives false, which is how a caller's loop learns to stop.
TEST(HeadlessDialog, AModelessDialogStaysUpUntilClosed) {
  KX_SKIP_ON_WINDOWS("no headless backend there: Windows shows the dialog itself");
  Recorder handler;
  ModelessDialog dialog(kTemplate, handler, nullptr);
  ASSERT_TRUE(dialog.shown());
  EXPECT_TRUE(dialog.pump());
  dialog.window()->setText(205, "Verificando: COM1");
  EXPECT_EQ(dialog.window()->text(205), "Verificando: COM1");
  dialog.window()->end(0);
  EXPECT_FALSE(dialog.pump());
}

}  // namespace
