// The installer's Win32 windows shown by the system on a display of their
// own: where each control lies, what it shows, and what the buttons, keys
// and the add-driver dialog do to the drivers (the fake modules journal
// every DriverProc call).
#include "devsetup_windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_journal.h"
#include "kx/driverproc.h"
#include "kx/platform/dialog.h"
#include "kx/platform/win32/screenshot.h"
#include "kx/platform/win32/wide_text.h"

namespace kx::devsetup::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

using devsetup::test::InstallerFolder;

// Serves what the system has queued: painting, notifications, focus.
void pump() {
  MSG message;
  for (int round = 0; round < 3; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

std::string textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  return narrow(text.c_str());
}

std::string itemText(HWND window, int id) { return textOf(GetDlgItem(window, id)); }

bool enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != 0; }

std::string className(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return narrow(name);
}

void click(HWND window, int id) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

void key(HWND control, WPARAM code) { SendMessageW(control, WM_KEYDOWN, code, 0); }

// Moves the list's selection as the keys do, so the window hears it.
void select(DevsetupWindow& window, std::int32_t row) {
  HWND list = window.list().handle();
  key(list, VK_HOME);
  for (std::int32_t i = 0; i < row; ++i) key(list, VK_DOWN);
}

// A control's place and size as the table gives them, in the client area.
struct Geometry {
  int id;
  const char* className;
  const char* text;  // null: not compared
  int x, y, width, height;
};

void expectGeometry(HWND window, const Geometry& g) {
  HWND control = GetDlgItem(window, g.id);
  ASSERT_NE(control, nullptr) << g.id;
  EXPECT_EQ(className(control), g.className) << g.id;
  if (g.text != nullptr) {
    EXPECT_EQ(textOf(control), g.text) << g.id;
  }
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, g.x) << g.id;
  EXPECT_EQ(r.top, g.y) << g.id;
  EXPECT_EQ(r.right - r.left, g.width) << g.id;
  EXPECT_EQ(r.bottom - r.top, g.height) << g.id;
}

// Runs `answer` on the add-driver dialog from inside its modal loop, as the
// operator would act on it: a thread timer, served by the dialog's loop.
std::function<void(HWND)>& pendingAnswer() {
  static std::function<void(HWND)> answer;
  return answer;
}

void CALLBACK answerTimer(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", wide("Adicionar Dispositivo").c_str());
  // Once the dialog is on screen: its modal loop shows it when idle.
  if (dialog == nullptr || IsWindowVisible(dialog) == 0 || !pendingAnswer()) return;
  KillTimer(nullptr, timer);
  auto answer = std::move(pendingAnswer());
  pendingAnswer() = nullptr;
  answer(dialog);
}

void answerDialog(std::function<void(HWND)> answer) {
  pendingAnswer() = std::move(answer);
  SetTimer(nullptr, 0, 20, &answerTimer);
}

std::string listItem(HWND list, int row) {
  const auto length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length == LB_ERR) return "(none)";
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  return narrow(text.c_str());
}

class Win32Installer : public InstallerFolder {
 protected:
  void TearDown() override {
    setAskFunction({});
    pendingAnswer() = nullptr;
    pump();
  }
};

TEST_F(Win32Installer, ControlsLieWhereTheTableSays) {
  DevsetupWindow window(false);
  HWND frame = window.handle();
  ASSERT_NE(frame, nullptr);
  pump();
  EXPECT_EQ(textOf(frame), "Instalador de Dispositivos Korvanix");
  RECT outer{};
  GetWindowRect(frame, &outer);
  EXPECT_EQ(outer.right - outer.left, 602);
  EXPECT_EQ(outer.bottom - outer.top, 397);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(frame, GWL_STYLE));
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);
  const Geometry table[] = {
      {1016, "kxListBox", nullptr, 14, 31, 281, 266},
      {1004, "Button", " Descrição: ", 306, 28, 276, 130},
      {1007, "Static", nullptr, 316, 50, 251, 95},
      {1005, "Button", " Controlador atual", 305, 167, 276, 62},
      {1008, "Static", nullptr, 316, 193, 259, 30},
      {1006, "Button", " Módulo Executável: ", 305, 236, 276, 62},
      {1009, "Static", nullptr, 316, 257, 259, 30},
      {1018, "Button", "&Alterar", 14, 314, 100, 32},
      {1017, "Button", "&Desinstalar", 116, 314, 100, 32},
      {1019, "Button", "&Configurar", 218, 314, 100, 32},
      {5101, "Button", "&Fim", 477, 313, 100, 32},
  };
  for (const Geometry& g : table) expectGeometry(frame, g);
  // The caption of the list, the one control without an identifier.
  HWND caption = FindWindowExW(frame, nullptr, L"Static", L"&Tipo de Controlador:");
  ASSERT_NE(caption, nullptr);
  RECT r{};
  GetWindowRect(caption, &r);
  MapWindowPoints(HWND_DESKTOP, frame, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(LOWORD(SendMessageW(frame, DM_GETDEFID, 0, 0)), 1019);
  EXPECT_EQ(GetFocus(), window.list().handle());
}

TEST_F(Win32Installer, NothingInstalledShowsNoChecksAndDisabledButtons) {
  DevsetupWindow window(false);
  HWND frame = window.handle();
  HWND list = window.list().handle();
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 15);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(listItem(list, 13), "Cartão Magnético");
  for (std::int32_t row = 0; row < 15; ++row) {
    EXPECT_FALSE(window.list().isChecked(row)) << row;
    select(window, row);
    EXPECT_EQ(window.list().selection(), row);
    EXPECT_EQ(itemText(frame, 1008), "Não Instalado") << row;
    EXPECT_EQ(itemText(frame, 1009), "") << row;
    EXPECT_FALSE(enabled(frame, 1017)) << row;
    EXPECT_FALSE(enabled(frame, 1019)) << row;
  }
  select(window, 2);
  EXPECT_EQ(itemText(frame, 1007), window.classes()[2].deviceClass.description);
}

TEST_F(Win32Installer, InstalledClassesShowTheirDriver) {
  make(
      "[Drivers]\r\nBalancaDeCaixa=LibScale.DLL\r\nGaveta=fakedrv.d32\r\n"
      "[Descricao]\r\nGaveta=Gaveta Não Acoplada\r\n");
  DevsetupWindow window(false);
  HWND frame = window.handle();
  EXPECT_TRUE(window.list().isChecked(2));
  EXPECT_TRUE(window.list().isChecked(10));
  EXPECT_FALSE(window.list().isChecked(0));
  select(window, 2);
  EXPECT_EQ(itemText(frame, 1008), "Sem Descrição");
  EXPECT_EQ(itemText(frame, 1009), "libscale.d32");
  EXPECT_TRUE(enabled(frame, 1017));
  EXPECT_TRUE(enabled(frame, 1019));
  select(window, 10);
  EXPECT_EQ(itemText(frame, 1008), "Gaveta Não Acoplada");
}

// Typing in the list selects by the titles' first letters, and the window
// shows the details of the row the typing chose.
TEST_F(Win32Installer, TypingSelectsAndShowsTheDetails) {
  DevsetupWindow window(false);
  HWND frame = window.handle();
  HWND list = window.list().handle();
  SendMessageW(list, WM_CHAR, 'c', 0);
  SendMessageW(list, WM_CHAR, 'a', 0);
  EXPECT_EQ(window.list().selection(), 13);  // "Cartão Magnético"
  EXPECT_EQ(itemText(frame, 1007), "Suporte a Leitor de Cartão Magnético");
  SendMessageW(list, WM_CHAR, 'z', 0);
  EXPECT_EQ(window.list().selection(), 13);
  EXPECT_EQ(window.list().model().typeAhead(), "");
}

TEST_F(Win32Installer, UninstallAsksAndOnlyYesRemoves) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n[Descricao]\r\nGaveta=Gaveta X\r\n");
  DevsetupWindow window(false);
  HWND frame = window.handle();
  select(window, 10);
  std::string asked;
  std::string caption;
  std::uint32_t flags = 0;
  HWND parent = nullptr;
  std::int32_t answer = platform::kIdNo;
  setAskFunction(
      [&](HWND owner, const std::string& text, const std::string& title, std::uint32_t f) {
        parent = owner;
        asked = text;
        caption = title;
        flags = f;
        return answer;
      });
  for (std::int32_t refused : {platform::kIdNo, platform::kIdCancel}) {
    answer = refused;
    click(frame, 1017);
    EXPECT_EQ(setupValue("Drivers", "Gaveta"), "fakedrv.d32");
    EXPECT_TRUE(window.list().isChecked(10));
  }
  EXPECT_EQ(parent, frame);
  EXPECT_EQ(asked, "Confirma a Desativação do Controlador \"Gaveta X\" ?");
  EXPECT_EQ(caption, "Confirmação");
  EXPECT_EQ(flags, static_cast<std::uint32_t>(MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONINFORMATION));
  EXPECT_TRUE(takeCalls().empty());
  answer = platform::kIdYes;
  click(frame, 1017);
  EXPECT_EQ(messages(takeCalls()), (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE}));
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "");
  EXPECT_FALSE(window.list().isChecked(10));
  EXPECT_FALSE(enabled(frame, 1017));
  EXPECT_EQ(itemText(frame, 1008), "Não Instalado");
}

TEST_F(Win32Installer, ConfigureSendsTheWindowHandle) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n");
  DevsetupWindow window(false);
  select(window, 10);
  click(window.handle(), 1019);
  const auto calls = takeCalls();
  ASSERT_EQ(messages(calls), (Messages{DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  EXPECT_NE(calls[2].p1, "0");
}

// The change runs the dialog modally; the test answers it from inside its
// loop, after reading what it shows.
TEST_F(Win32Installer, ChangeThroughTheDialogReplacesTheDriver) {
  make("[Drivers]\r\nGaveta=fakedrv.d32\r\n[Descricao]\r\nGaveta=Antiga\r\n",
       "[Gaveta]\r\n001=fakeerase,Gaveta nova\r\n002=absent,Sem módulo\r\n");
  DevsetupWindow window(false);
  HWND frame = window.handle();
  select(window, 10);
  bool answered = false;
  answerDialog([&](HWND dialog) {
    RECT outer{};
    GetWindowRect(dialog, &outer);
    EXPECT_EQ(outer.right - outer.left, 459);
    EXPECT_EQ(outer.bottom - outer.top, 347);
    const Geometry table[] = {
        {1002, "Static", "&Controladores Disponíveis para Gaveta de Dinheiro Extena", 9, 11, 226,
         34},
        {1001, "kxListBox", nullptr, 10, 46, 430, 200},
        {5100, "Button", "Ok", 9, 266, 100, 32},
        {5101, "Button", "Cancelar", 114, 266, 100, 32},
    };
    for (const Geometry& g : table) expectGeometry(dialog, g);
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), 5100);
    HWND list = GetDlgItem(dialog, 1001);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);  // only the module that is there
    EXPECT_EQ(listItem(list, 0), "Gaveta nova");
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(enabled(dialog, 5100));
    click(dialog, 5100);
    answered = true;
  });
  click(frame, 1018);
  EXPECT_TRUE(answered);
  EXPECT_EQ(FindWindowW(L"#32770", wide("Adicionar Dispositivo").c_str()), nullptr);
  EXPECT_EQ(messages(takeCalls()),
            (Messages{DM_LOAD, DM_OPEN, DM_REMOVE, DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_INSTALL,
                      DM_CLOSE, DM_FREE, DM_LOAD, DM_OPEN, DM_CONFIGURE, DM_CLOSE, DM_FREE}));
  EXPECT_TRUE(window.list().isChecked(10));
  EXPECT_EQ(itemText(frame, 1008), "Gaveta nova");
  EXPECT_EQ(itemText(frame, 1009), "fakeerase.d32");
}

// No driver available: an empty list and a disabled "Ok"; the close box
// ends the dialog as cancelled and nothing changes.
TEST_F(Win32Installer, NoDriverAvailableAndTheCloseBoxCancels) {
  make("[Drivers]\r\n", "[Gaveta]\r\n001=absent,Sem módulo\r\n");
  DevsetupWindow window(false);
  HWND frame = window.handle();
  select(window, 10);
  bool closed = false;
  answerDialog([&](HWND dialog) {
    EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 1001), LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(enabled(dialog, 5100));
    SendMessageW(dialog, WM_CLOSE, 0, 0);
    closed = true;
  });
  click(frame, 1018);
  EXPECT_TRUE(closed);
  EXPECT_EQ(FindWindowW(L"#32770", wide("Adicionar Dispositivo").c_str()), nullptr);
  EXPECT_TRUE(takeCalls().empty());
  EXPECT_EQ(itemText(frame, 1008), "Não Instalado");
  EXPECT_NE(window.handle(), nullptr);
}

// An installation whose module refuses to open keeps the dialog open and
// leaves the class without a driver; Cancel then ends it.
TEST_F(Win32Installer, FailedInstallKeepsTheDialogOpen) {
  make("[Drivers]\r\n", "[Gaveta]\r\n001=fakeopen1,Recusa abrir\r\n");
  DevsetupWindow window(false);
  select(window, 10);
  bool stayed = false;
  answerDialog([&](HWND dialog) {
    click(dialog, 5100);
    stayed = IsWindow(dialog) != 0 && IsWindowVisible(dialog) != 0;
    click(dialog, 5101);
  });
  click(window.handle(), 1018);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(setupValue("Drivers", "Gaveta"), "");
  EXPECT_FALSE(window.list().isChecked(10));
}

// The selected row is a black bar while the list has the focus and an
// outline without it, drawn by the list itself.
TEST_F(Win32Installer, SelectedRowIsABarWithFocusAndAnOutlineWithout) {
  DevsetupWindow window(false);
  HWND list = window.list().handle();
  SetFocus(list);
  pump();
  ASSERT_TRUE(window.list().focusFlag());
  const std::int32_t height = window.list().rowHeight();
  const int textColumn = 2 + 32 + 2 + 16 + 2;  // picture, check mark, margins
  auto pixel = [&](int x, int y) {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(list);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(list, dc);
    return colour;
  };
  const int inside = textColumn + 200;  // past the text, inside the bar
  EXPECT_EQ(pixel(inside, height / 2), RGB(0, 0, 0));
  SetFocus(GetDlgItem(window.handle(), 1018));
  pump();
  ASSERT_FALSE(window.list().focusFlag());
  EXPECT_EQ(pixel(inside, height / 2), RGB(255, 255, 255));
  EXPECT_EQ(pixel(inside, 0), RGB(0, 0, 0));  // the outline's top edge
}

// "&Fim" closes the window, which ends the program's message loop.
TEST_F(Win32Installer, EndClosesTheWindowAndEndsTheLoop) {
  DevsetupWindow window(true);
  HWND frame = window.handle();
  click(frame, 5101);
  EXPECT_EQ(runMessageLoop(frame), 0);
  EXPECT_EQ(window.handle(), nullptr);
  EXPECT_FALSE(IsWindow(frame));
}

TEST_F(Win32Installer, LooksAsItsReferences) {
  {
    DevsetupWindow window(false);
    EXPECT_EQ(platform::win32::compareWithReference(window.handle(), "main_nothing_installed"), "");
  }
  make(
      "[Drivers]\r\nImpressoraDeCupom=fakedrv.d32\r\nBalancaDeCaixa=scalefz.d32\r\n"
      "[Descricao]\r\nImpressoraDeCupom=Impressora de teste\r\n",
      "[ImpressoraDeCupom]\r\n001=fakedrv,Impressora de teste\r\n002=fakeerase,Outra "
      "impressora\r\n003=fakestat,Terceira\r\n");
  DevsetupWindow window(false);
  EXPECT_EQ(platform::win32::compareWithReference(window.handle(), "main_some_installed"), "");
  bool looked = false;
  answerDialog([&](HWND dialog) {
    EXPECT_EQ(platform::win32::compareWithReference(dialog, "dialog_several"), "");
    looked = true;
    click(dialog, 5101);
  });
  click(window.handle(), 1018);
  EXPECT_TRUE(looked);
}

}  // namespace
}  // namespace kx::devsetup::win32
