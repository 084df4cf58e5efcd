// The shared dialogs, run under the test script as an operator would.
#include "kx/fiscal/dialogs.h"

#include <gtest/gtest.h>

#include "kx/platform/messages.h"
#include "kx/testing/dialog_script.h"

namespace {

using kx::fiscal::kReceiptsTemplate;
using kx::fiscal::ReceiptsDlgProc;
using kx::fiscal::ReceiptSettings;
using kx::testing::DialogScript;
using kx::testing::ScriptedDialog;
using namespace kx::platform;

// Registers 40 and 60 in the ranges 40-59 and 60-79, as the POS-4000 has them.
ReceiptSettings posSettings(std::int32_t kind) {
  return {.kind = kind,
          .title = 40,
          .modality = 60,
          .titleMin = 40,
          .titleMax = 59,
          .modalityMin = 60,
          .modalityMax = 79};
}

std::intptr_t runReceipts(ReceiptSettings& settings) {
  ReceiptsDlgProc handler(settings);
  return runDialog(kReceiptsTemplate, handler, nullptr);
}

TEST(ReceiptsDialog, TheRegistersAreUsableOnlyWhileANonFiscalCouponIsChosen) {
  DialogScript script;
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_TRUE(d.checked(102));
    for (std::int32_t id = 201; id <= 205; ++id) EXPECT_FALSE(d.enabled(id)) << id;
    d.click(103);
    for (std::int32_t id = 201; id <= 205; ++id) EXPECT_TRUE(d.enabled(id)) << id;
    d.click(101);
    EXPECT_FALSE(d.enabled(203));
    d.click(103);
    d.type(203, "457");  // two digits at most
    d.type(205, "61");
    d.click(kIdOk);
  });
  ReceiptSettings settings = posSettings(1);
  EXPECT_EQ(runReceipts(settings), 1);
  EXPECT_EQ(settings.kind, 2);
  EXPECT_EQ(settings.title, 45);
  EXPECT_EQ(settings.modality, 61);
}

TEST(ReceiptsDialog, ARegisterOutsideItsRangeKeepsTheOldOne) {
  DialogScript script;
  script.on(11, [](ScriptedDialog& d) {
    EXPECT_EQ(d.text(203), "40");
    d.click(103);
    d.type(203, "39");
    d.type(205, "");
    d.click(kIdOk);
  });
  ReceiptSettings settings = posSettings(0);
  EXPECT_EQ(runReceipts(settings), 1);
  EXPECT_EQ(settings.kind, 2);
  EXPECT_EQ(settings.title, 40);
  EXPECT_EQ(settings.modality, 60);
}

TEST(ReceiptsDialog, CancelKeepsEverything) {
  DialogScript script;
  script.on(11, [](ScriptedDialog& d) {
    d.click(101);
    d.click(kIdCancel);
  });
  ReceiptSettings settings;
  EXPECT_EQ(runReceipts(settings), 0);
  EXPECT_EQ(settings.kind, 1);
}

constexpr DialogControl kListControls[] = {
    {101, ControlKind::kComboBox, nullptr, 5, 5, 60, 80, kCtlTabStop},
    {106, ControlKind::kListBox, nullptr, 5, 20, 200, 80, kCtlTabStops},
    {1, ControlKind::kDefaultButton, "Ok", 5, 110, 40, 14, kCtlTabStop},
};
constexpr DialogTemplate kList = {5, "Lista", 220, 130, kListControls, std::size(kListControls)};

struct Filler final : DialogHandler {
  std::string settings;
  void onInit(DialogWindow& d) override {
    kx::fiscal::FillPortCombo(d, 101, settings);
    kx::fiscal::FillPortCombo(d, 101, settings);  // filled again: still eight ports
    kx::fiscal::AddInfoLine(d, 106, "Modelo:", "ECF-IF");
    kx::fiscal::AddInfoLine(d, 106, nullptr, "x");
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == 1) d.end(1);
  }
};

TEST(SharedDialogs, ThePortComboListsEightPortsWithTheSettingsPortChosen) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"COM3:9600,N,8,1", 2}, {"com8:9600", 7}, {"COM9:9600,N,8,1", -1}, {"", -1}};
  for (const auto& [settings, selection] : cases) {
    DialogScript script;
    script.on(5, [&](ScriptedDialog& d) {
      EXPECT_EQ(d.items(101), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5",
                                                        "COM6", "COM7", "COM8"}));
      EXPECT_EQ(d.selection(101), selection) << settings;
      d.click(1);
    });
    Filler filler;
    filler.settings = settings;
    runDialog(kList, filler, nullptr);
  }
}

TEST(SharedDialogs, AnInformationLineIsTheLabelRightAlignedInThirtyATabAndTheValue) {
  DialogScript script;
  script.on(5, [](ScriptedDialog& d) {
    EXPECT_EQ(d.items(106), (std::vector<std::string>{std::string(23, ' ') + "Modelo:\tECF-IF",
                                                      std::string(30, ' ') + "\tx"}));
    d.click(1);
  });
  Filler filler;
  runDialog(kList, filler, nullptr);
}

}  // namespace

namespace {

TEST(PumpDialogMessages, TakesEveryWaitingMessageAndLeavesAQuitForTheHost) {
  namespace platform = kx::platform;
  platform::postMessage(nullptr, platform::kWmUser + 1, 1, 0);
  platform::postMessage(nullptr, platform::kWmUser + 2, 2, 0);
  EXPECT_FALSE(kx::fiscal::PumpDialogMessages(nullptr));
  platform::Message m;
  EXPECT_FALSE(platform::peekMessage(&m, false));

  platform::postMessage(nullptr, platform::kWmUser + 3, 3, 0);
  platform::postQuitMessage(7);
  EXPECT_TRUE(kx::fiscal::PumpDialogMessages(nullptr));
  ASSERT_TRUE(platform::peekMessage(&m, true));
  EXPECT_EQ(m.message, platform::kWmQuit);
  EXPECT_EQ(m.wParam, 7u);
}

}  // namespace
