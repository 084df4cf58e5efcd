// A real dialog on Windows, driven by commands it posts to itself: the
// template is laid out right, and the controls keep what the handler put in
// them, in Windows-1252.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/platform/win32/win.h"

namespace {

using namespace kx::platform;

constexpr DialogControl kControls[] = {
    {101, ControlKind::kComboBox, nullptr, 5, 5, 60, 80, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta", 5, 20, 60, 10, kCtlGroup | kCtlTabStop},
    {111, ControlKind::kEdit, nullptr, 5, 35, 60, 12, kCtlNumber | kCtlTabStop},
    {120, ControlKind::kListBox, nullptr, 70, 5, 100, 60, kCtlTabStops},
    {130, ControlKind::kRadioButton, "&Um", 70, 70, 40, 10, kCtlGroup | kCtlTabStop},
    {131, ControlKind::kRadioButton, "&Dois", 70, 82, 40, 10, 0},
    {140, ControlKind::kButton, "Escondido", 120, 70, 40, 14, kCtlHidden},
    {1, ControlKind::kDefaultButton, "OK", 5, 100, 40, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 50, 100, 40, 14, kCtlTabStop},
};
constexpr DialogTemplate kTemplate = {1, "Configuração", 180, 120, kControls, std::size(kControls)};

constexpr std::int32_t kCheck = 900;

struct Posting final : DialogHandler {
  std::vector<std::int32_t> commands;
  std::string seen;
  void onInit(DialogWindow& d) override {
    for (const char* port : {"COM1", "COM2", "COM3"}) d.addItem(101, port);
    d.select(101, 2);
    d.setChecked(110, true);
    d.limitText(111, 2);
    d.setText(111, "Ação");
    const std::int32_t stops[] = {60};
    d.setTabStops(120, stops, 1);
    d.addItem(120, "Modelo:\tECF");
    d.checkRadio(130, 131, 131);
    d.enable(110, false);
    d.setTitle("Título");
    d.postCommand(kCheck);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    commands.push_back(id);
    if (id == kCheck) {
      seen = d.text(101) + "|" + (d.isChecked(110) ? "1" : "0") + "|" + d.text(111) + "|" +
             d.item(120, 0) + "|" + std::to_string(d.itemCount(101)) + "|" +
             std::to_string(d.selection(101)) + "|" + (d.isChecked(131) ? "131" : "") + "|" +
             (d.isEnabled(110) ? "on" : "off") + "|" + (d.isVisible(140) ? "shown" : "hidden");
      d.postCommand(kIdOk);
    }
    if (id == kIdOk) d.end(42);
  }
};

TEST(Win32Dialog, ADialogDrivenByItsOwnPostedCommandsEndsWithItsResult) {
  Posting handler;
  ASSERT_EQ(runDialog(kTemplate, handler, nullptr), 42);
  EXPECT_EQ(handler.seen, "COM3|1|Ação|Modelo:\tECF|3|2|131|off|hidden");
  ASSERT_FALSE(handler.commands.empty());
  EXPECT_EQ(handler.commands.back(), kIdOk);
}

struct Child final : DialogHandler {
  void onInit(DialogWindow& d) override { d.postCommand(kIdCancel); }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) d.end(7);
  }
};

struct Parent final : DialogHandler {
  std::intptr_t child = 0;
  void onInit(DialogWindow& d) override { d.postCommand(kCheck); }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id != kCheck) return;
    Child handler;
    child = d.runChild(kTemplate, handler);
    d.end(1);
  }
};

TEST(Win32Dialog, ADialogOpensAnotherFromItself) {
  Parent parent;
  EXPECT_EQ(runDialog(kTemplate, parent, nullptr), 1);
  EXPECT_EQ(parent.child, 7);
}

struct Modeless final : DialogHandler {
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) d.end(0);
  }
};

TEST(Win32Dialog, AModelessDialogServesItsMessagesWhenPumped) {
  Modeless handler;
  ModelessDialog dialog(kTemplate, handler, nullptr);
  ASSERT_TRUE(dialog.shown());
  dialog.window()->setText(111, "12");
  EXPECT_EQ(dialog.window()->text(111), "12");
  EXPECT_TRUE(dialog.pump());
  dialog.window()->postCommand(kIdCancel);
  EXPECT_FALSE(dialog.pump());
}

// A display window: above every other window and owned by none, even when
// its caller names a parent; what the handler sets is on the screen.
TEST(Win32Dialog, ATopmostOwnerlessModelessDialogStandsOnItsOwn) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"dono", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  Modeless handler;
  {
    ModelessDialog dialog(kTemplate, handler, owner, kModelessTopmost | kModelessOwnerless);
    ASSERT_TRUE(dialog.shown());
    EXPECT_TRUE(dialog.seen());
    HWND window = static_cast<HWND>(dialog.window()->handle());
    EXPECT_NE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    dialog.window()->setText(111, "Preço");
    wchar_t shown[32] = {};
    GetDlgItemTextW(window, 111, shown, 32);
    EXPECT_EQ(std::wstring(shown), L"Preço");
  }
  DestroyWindow(owner);
}

}  // namespace
