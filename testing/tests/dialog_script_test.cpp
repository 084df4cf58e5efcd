#include "kx/testing/dialog_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using namespace kx::platform;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Sobre", 5, 5, 100, 10, 0},
    {1, ControlKind::kDefaultButton, "Ok", 5, 20, 40, 14, kCtlTabStop},
};
constexpr DialogTemplate kAbout = {7, "Sobre", 120, 40, kAboutControls, std::size(kAboutControls)};

constexpr DialogControl kMainControls[] = {
    {101, ControlKind::kComboBox, nullptr, 5, 5, 60, 80, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta", 5, 20, 60, 10, kCtlTabStop},
    {111, ControlKind::kEdit, nullptr, 5, 35, 60, 12, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 5, 50, 40, 14, kCtlTabStop},
    {902, ControlKind::kButton, "&Avisar", 50, 50, 40, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 5, 70, 40, 14, kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 50, 70, 40, 14, kCtlTabStop},
};
constexpr DialogTemplate kMain = {1,  "Configuracao", 150,
                                  90, kMainControls,  std::size(kMainControls)};

struct About final : DialogHandler {
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == 1) d.end(1);
  }
};

struct Main final : DialogHandler {
  std::intptr_t aboutResult = 0;
  std::int32_t boxAnswer = 0;
  std::string chosen;
  void onInit(DialogWindow& d) override {
    for (const char* port : {"COM1", "COM2", "COM3"}) d.addItem(101, port);
    d.select(101, 0);
    d.limitText(111, 3);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    About about;
    switch (id) {
      case 901:
        aboutResult = d.runChild(kAbout, about);
        break;
      case 902:
        boxAnswer = d.messageBox("Procurar agora?", "Atenção", kMbOkCancel | kMbIconWarning);
        break;
      case 1:
        chosen = d.text(101) + "/" + d.text(111);
        d.end(1);
        break;
      case 2:
        d.end(0);
        break;
      default:
        break;
    }
  }
};

TEST(DialogScript, RunsTheStepsAndRecordsWhatTheDialogShowed) {
  DialogScript script;
  script.on(1, [](ScriptedDialog& d) {
    EXPECT_EQ(d.items(101), (std::vector<std::string>{"COM1", "COM2", "COM3"}));
    d.chooseText(101, "COM3");
    d.click(110);
    d.type(111, "12345");
    d.click(1);
  });
  Main main;
  EXPECT_EQ(runDialog(kMain, main, nullptr), 1);
  EXPECT_EQ(main.chosen, "COM3/123");
  ASSERT_EQ(script.dialogs().size(), 1u);
  const auto& shown = script.dialogs()[0];
  EXPECT_EQ(shown.initial(101)->selection, 0);
  EXPECT_EQ(shown.final(101)->selection, 2);
  EXPECT_TRUE(shown.final(110)->checked);
  EXPECT_EQ(script.pending(), 0u);
}

TEST(DialogScript, ServesChildDialogsAndMessageBoxesInOrder) {
  DialogScript script;
  script.answer(kIdCancel);
  script.on(1, [](ScriptedDialog& d) {
    d.click(901);
    d.click(902);
    d.click(2);
  });
  script.on(7, [](ScriptedDialog& d) { d.click(1); });
  Main main;
  EXPECT_EQ(runDialog(kMain, main, nullptr), 0);
  EXPECT_EQ(main.aboutResult, 1);
  EXPECT_EQ(main.boxAnswer, kIdCancel);
  ASSERT_EQ(script.messageBoxes().size(), 1u);
  EXPECT_EQ(script.messageBoxes()[0].ownerDialog, 1);
  EXPECT_EQ(script.messageBoxes()[0].caption, "Atenção");
  ASSERT_EQ(script.showings(7).size(), 1u);
  EXPECT_EQ(script.showings(7)[0]->result, 1);
}

TEST(DialogScript, ADialogWithoutStepsFailsTheTestAndIsCancelled) {
  Main main;
  EXPECT_NONFATAL_FAILURE(
      {
        DialogScript script;
        EXPECT_EQ(runDialog(kMain, main, nullptr), 0);
      },
      "without steps");
  DialogScript quiet;
  quiet.cancelUnplanned();
  EXPECT_EQ(runDialog(kMain, main, nullptr), 0);
  EXPECT_FALSE(quiet.dialogs()[0].planned);
}

TEST(DialogScript, AStepOnAControlTheDialogLacksFailsTheTest) {
  Main main;
  EXPECT_NONFATAL_FAILURE(
      {
        DialogScript script;
        script.on(1, [](ScriptedDialog& d) {
          d.chooseText(101, "COM9");
          d.click(2);
        });
        runDialog(kMain, main, nullptr);
      },
      "COM9");
}

TEST(DialogScript, ADialogStillUpAfterItsStepsFailsTheTest) {
  Main main;
  EXPECT_NONFATAL_FAILURE(
      {
        DialogScript script;
        script.on(1, [](ScriptedDialog& d) { d.click(110); });
        EXPECT_EQ(runDialog(kMain, main, nullptr), 0);
      },
      "still up");
}

TEST(DialogScript, AModelessDialogRunsItsStepsAtEachPump) {
  DialogScript script;
  script.onModeless(7, [](ScriptedDialog& d, int pump) {
    if (pump == 3) d.click(1);
  });
  About about;
  ModelessDialog dialog(kAbout, about, nullptr);
  ASSERT_TRUE(dialog.shown());
  EXPECT_TRUE(dialog.pump());
  EXPECT_TRUE(dialog.pump());
  EXPECT_FALSE(dialog.pump());
}

}  // namespace
