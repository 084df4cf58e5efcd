// The updater's Win32 windows shown by the system on a display of their
// own: where each control lies, what it shows in which font, and what the
// keys, the buttons and the version dialog do through the real update run
// (packages written by the test packager, program starts recorded).
#include "upgrader_windows.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kx/platform/dialog.h"
#include "kx/platform/win32/screenshot.h"
#include "kx/platform/win32/wide_text.h"
#include "kx/platform/win32/window_kit.h"
#include "kx/testing/checkout_fixture.h"
#include "kx/testing/process_starts.h"
#include "kx/upgrader/updater_forms.h"
#include "update_fixture.h"

namespace kx::upgrader::win32 {

// The window kit and the text conversions.
using namespace platform::win32;

namespace {

namespace forms = upgrader::forms;
using W = UpgraderWindow;
using D = VersionDialog;

// The length excludes the terminator, so the buffer gets one character more; passing c_str() to
// narrow then drops the padding. An empty control gives length 0 and an empty string.
std::string textOf(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(window, text.data(), length + 1);
  return narrow(text.c_str());
}

std::string className(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return narrow(name);
}

// Dialogs share the system class #32770, the form and the message boxes included, so the title
// tells the version dialog apart. A window that exists but is not yet visible counts as absent,
// which keeps a step from reading it half built.
HWND versionDialog() {
  HWND dialog = FindWindowW(L"#32770", wide(forms::kDialogTitle).c_str());
  return dialog != nullptr && IsWindowVisible(dialog) != 0 ? dialog : nullptr;
}

// A key as the keyboard sends it: posted to the window with the focus.
void post(HWND window, WPARAM key) {
  // The focus is used only when it lies in the window meant; otherwise the key goes to the window
  // itself.
  HWND focus = GetFocus();
  HWND target =
      focus != nullptr && (focus == window || IsChild(window, focus) != 0) ? focus : window;
  // Posted, not sent: a sent message would go straight to the window procedure and skip the
  // message loop, where dialog keys are picked out.
  PostMessageW(target, WM_KEYDOWN, key, 0);
}

// What the operator does with the version dialog, one step each time it is
// on screen: a thread timer, served by the dialog's own loop. A dialog that
// no step expected is counted and cancelled.
struct Operator {
  std::deque<std::function<void(HWND)>> steps;
  int unexpected = 0;
};

// One shared object, because the timer callback takes no pointer of its own through which a
// fixture could be reached.
Operator& theOperator() {
  static Operator op;
  return op;
}

// Runs on the test's own thread, from whichever message loop is active; while D::run blocks the
// test, this callback is what acts on the dialog.
void CALLBACK operatorTimer(HWND, UINT, UINT_PTR, DWORD) {
  HWND dialog = versionDialog();
  if (dialog == nullptr) return;
  Operator& op = theOperator();
  if (op.steps.empty()) {
    // Escape closes the dialog, so a surprise shows as a failed count and not as a test that
    // hangs.
    ++op.unexpected;
    post(dialog, VK_ESCAPE);
    return;
  }
  // Taken off the queue before it runs, so a step that lets messages through cannot be started
  // again by the next tick. The key a step posts is handled before another timer message, which
  // has lower priority, so the next step does not meet a dialog already answered.
  auto step = std::move(op.steps.front());
  op.steps.pop_front();
  step(dialog);
}

// Reads the dialog, then answers it with a key.
std::function<void(HWND)> answerWith(WPARAM key, std::string* text = nullptr,
                                     std::string* message = nullptr) {
  // The pointers are copied into the step, so the strings must live until the dialog has been
  // answered.
  return [=](HWND dialog) {
    if (text != nullptr) *text = textOf(GetDlgItem(dialog, D::kIdTexto));
    if (message != nullptr) *message = textOf(GetDlgItem(dialog, D::kIdLMensagem));
    post(dialog, key);
  };
}

struct Box {
  std::string text, caption;
  std::uint32_t flags;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << box.caption << ": " << box.text << " (" << box.flags << ")";
}

const Box kNoUpdate{"Nenhuma atualização necessária no momento!", "ATENÇÃO",
                    platform::kMbOk | platform::kMbIconWarning};
const Box kRequested{"Atualização solicitada!", "ATENÇÃO",
                     platform::kMbOk | platform::kMbIconWarning};
const Box kUnknownKind{"Tipo de atualização não identificada!", "Erro",
                       platform::kMbOk | platform::kMbIconError};

// Opens the real Win32 window over the fixture's installation and server folders, records boxes
// and program starts, and plays the operator by a timer. Each test builds its window after the
// constructor has put these in place.
class Win32Updater : public upgrader::test::UpdateFixture {
 protected:
  Win32Updater() {
    setUpdaterBoxFunction([this](HWND parent, const std::string& text, const std::string& caption,
                                 std::uint32_t flags) {
      boxes.push_back({text, caption, flags});
      boxParents.push_back(parent);
    });
    starts.answer(kx::testing::ProcessStarts::Answer::kPretend);
    // The operator outlives each fixture, so steps and counts of an earlier test are cleared here.
    theOperator() = {};
    // A null window makes this a thread timer: the system picks the id, needed again by KillTimer,
    // and the callback runs about every 20 ms while a loop is served.
    timer_ = SetTimer(nullptr, 0, 20, &operatorTimer);
  }
  ~Win32Updater() override {
    KillTimer(nullptr, timer_);
    setUpdaterBoxFunction({});
    theOperator() = {};
  }

  // The form as the program makes it, once it has served what showing it
  // queued (the automatic run, the end).
  std::unique_ptr<UpgraderWindow> open(const std::vector<std::string>& arguments,
                                       const std::string& updaterFolder = {}) {
    auto window = std::make_unique<UpgraderWindow>(
        updaterFolder.empty() ? install.windows() : updaterFolder, arguments, false);
    // Showing the form leaves work in the message queue; serving it here means an automatic run is
    // complete, and its window gone, when open returns.
    window->serve();
    return window;
  }
  void press(UpgraderWindow& window, WPARAM key) {
    // A key that opens the version dialog keeps serve from returning until the operator has
    // answered, so steps are queued before press.
    post(window.handle(), key);
    window.serve();
  }
  void click(UpgraderWindow& window, int id) {
    HWND button = window.control(id);
    // Sent to the button's direct parent, as a real click does, with the id in the low word and
    // BN_CLICKED in the high word of the parameter.
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    window.serve();
  }
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& start : starts.starts()) out.push_back(start.commandLine);
    return out;
  }

  kx::testing::ProcessStarts starts;
  std::vector<Box> boxes;
  std::vector<HWND> boxParents;
  const std::string command = "caixa32.exe -c 1";

 private:
  UINT_PTR timer_ = 0;
};

struct Geometry {
  int id;
  const char* className;
  const char* text;         // null: not compared
  int x, y, width, height;  // in the parent's client area
  const wchar_t* face;      // null: not compared
  int pixels;
  bool bold;
};

void expectControl(HWND control, const Geometry& g) {
  // ASSERT leaves just this function, so a missing control is reported and the caller goes on with
  // the next row.
  ASSERT_NE(control, nullptr) << g.id;
  EXPECT_EQ(className(control), g.className) << g.id;
  if (g.text != nullptr) {
    EXPECT_EQ(textOf(control), g.text) << g.id;
  }
  const RECT r = childRect(control);
  EXPECT_EQ(r.left, g.x) << g.id;
  EXPECT_EQ(r.top, g.y) << g.id;
  EXPECT_EQ(r.right - r.left, g.width) << g.id;
  EXPECT_EQ(r.bottom - r.top, g.height) << g.id;
  if (g.face != nullptr) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    EXPECT_STREQ(font.lfFaceName, g.face) << g.id;
    // A negative height asks for the character height without the internal leading, so 19 pixels
    // appear as -19.
    EXPECT_EQ(font.lfHeight, -g.pixels) << g.id;
    EXPECT_EQ(font.lfWeight, g.bold ? FW_BOLD : FW_NORMAL) << g.id;
  }
}

std::vector<std::string> tabTexts(HWND tabs) {
  std::vector<std::string> texts;
  const auto count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    texts.push_back(narrow(text));
  }
  return texts;
}

// IsWindowVisible also looks at the parents, so a control on a hidden page does not count as
// shown.
bool shown(HWND window) { return IsWindowVisible(window) != 0; }

TEST_F(Win32Updater, FormControlsLieWhereTheTableSays) {
  auto window = open({versionFile(), "-manual"});
  HWND form = window->handle();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(textOf(form), "Módulo de Atualização Korvanix 2");
  RECT outer{};
  GetWindowRect(form, &outer);
  EXPECT_EQ(outer.right - outer.left, 719);
  EXPECT_EQ(outer.bottom - outer.top, 503);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0u);
  EXPECT_NE(style & WS_SYSMENU, 0u);

  // The page control fills the form; its pages lie over its display area.
  HWND tabs = window->control(W::kIdPaginas);
  ASSERT_EQ(className(tabs), "SysTabControl32");
  RECT client{};
  GetClientRect(form, &client);
  const RECT tabsRect = childRect(tabs);
  EXPECT_EQ(tabsRect.right - tabsRect.left, client.right);
  EXPECT_EQ(tabsRect.bottom - tabsRect.top, client.bottom);
  EXPECT_EQ(tabTexts(tabs), (std::vector<std::string>{"Menu de Funções", "Processamento"}));
  RECT tab{};
  SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  EXPECT_EQ(tab.right - tab.left, 150);
  RECT display = client;
  // With FALSE the control turns a window rectangle into the area left inside it for the pages.
  // The tab control is as large as the form's client area, so that rectangle serves as input.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  for (int page : {W::kIdTabMenu, W::kIdTabProcessamento}) {
    const RECT r = childRect(window->control(page));
    EXPECT_EQ(r.left, display.left) << page;
    EXPECT_EQ(r.top, display.top) << page;
    EXPECT_EQ(r.right, display.right) << page;
    EXPECT_EQ(r.bottom, display.bottom) << page;
  }
  EXPECT_TRUE(shown(window->control(W::kIdTabMenu)));
  EXPECT_FALSE(shown(window->control(W::kIdTabProcessamento)));
  EXPECT_TRUE(window->menuShowing());

  const Geometry table[] = {
      {W::kIdBotVerificar, "Button", "&1 Verificar Atualizações", 187, 144, 329, 41, L"Tahoma", 19,
       true},
      {W::kIdBotRestaurar, "Button", "&2 Restaurar Versão Anterior", 187, 192, 329, 41, L"Tahoma",
       19, true},
      {W::kIdBotFinalizar, "Button", "ESC Finalizar", 187, 368, 329, 41, L"Tahoma", 19, true},
      {W::kIdPanel1, "#32770", nullptr, 8, 10, 688, 121, nullptr, 0, false},
      {W::kIdImage1, "Static", nullptr, 8, 9, 64, 64, nullptr, 0, false},
      {W::kIdLVersaoAtual, "Static", "Loja 5", 91, 8, 521, 33, L"Tahoma", 13, true},
      {W::kIdLVersaoAtualizador, "Static",
       "Atualizador versão 1.00\nKorvanix - Sistemas para o varejo", 91, 48, 521, 65, L"Tahoma", 13,
       true},
      {W::kIdMemo, "Edit", "", 6, 47, 689, 386, L"Arial", 11, false},
  };
  for (const Geometry& g : table) expectControl(window->control(g.id), g);
  EXPECT_NE(GetWindowLongPtrW(window->control(W::kIdPanel1), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  EXPECT_NE(SendMessageW(window->control(W::kIdImage1), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  const auto memoStyle =
      static_cast<DWORD>(GetWindowLongPtrW(window->control(W::kIdMemo), GWL_STYLE));
  EXPECT_EQ(memoStyle & (ES_READONLY | ES_MULTILINE | WS_HSCROLL | WS_VSCROLL),
            static_cast<DWORD>(ES_READONLY | ES_MULTILINE | WS_HSCROLL | WS_VSCROLL));
  // The status label sits at its place, as wide as its text.
  HWND status = window->control(W::kIdLProcesso);
  EXPECT_EQ(childRect(status).left, 6);
  EXPECT_EQ(childRect(status).top, 11);
  // The first button has the focus, so Enter in the menu runs the check.
  EXPECT_EQ(GetFocus(), window->control(W::kIdBotVerificar));
}

// Each key the dialog answers, and the close box; other keys leave it up.
TEST_F(Win32Updater, VersionDialogLooksAndAnswersItsKeys) {
  // The checks sit in a step that would silently not run if the dialog never came up; this flag
  // makes that a failure.
  bool looked = false;
  theOperator().steps.push_back([&](HWND dialog) {
    EXPECT_EQ(textOf(dialog), "Informações da Versão");
    RECT client{};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, 474);
    EXPECT_EQ(client.bottom, 435);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    // The text is given with plain newlines and shown with CR LF, which a multiline edit control
    // needs to break lines.
    const Geometry table[] = {
        {D::kIdTexto, "Edit",
         "Versão:      loja-09\r\nData e hora: 17/12/2026 10:30\r\n\r\nCorreções\r\n", 8, 24, 457,
         345, L"Courier New", 13, true},
        {D::kIdLMensagem, "Static", "Tecle ENTER para atualizar ou ESC para cancelar", 12, 376, 449,
         49, L"Tahoma", 19, true},
    };
    for (const Geometry& g : table) expectControl(GetDlgItem(dialog, g.id), g);
    HWND label = GetDlgItem(dialog, D::kIdLabel1);
    EXPECT_EQ(textOf(label), "&Informações:");
    EXPECT_EQ(childRect(label).left, 8);
    EXPECT_EQ(childRect(label).top, 8);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, D::kIdTexto));
    looked = true;
    // Without this key the next tick would find no step left, cancel the dialog and count it as
    // unexpected.
    post(dialog, VK_RETURN);
  });
  EXPECT_TRUE(D::run(nullptr, "Versão:      loja-09\nData e hora: 17/12/2026 10:30\n\nCorreções\n",
                     "Tecle ENTER para atualizar ou ESC para cancelar"));
  EXPECT_TRUE(looked);

  const struct {
    WPARAM key;
    bool confirmed;
  } cases[] = {{VK_RETURN, true},  {'1', true},  {VK_NUMPAD1, true},
               {VK_ESCAPE, false}, {'0', false}, {VK_NUMPAD0, false}};
  for (const auto& c : cases) {
    // Keys that are not the dialog's first: they leave it up.
    theOperator().steps.push_back(answerWith('2'));
    theOperator().steps.push_back(answerWith('A'));
    theOperator().steps.push_back(answerWith(c.key));
    // If 2 or A closed the dialog, D::run would return with steps left over, and the emptiness
    // check below would catch it: two would remain after 2, one after A.
    EXPECT_EQ(D::run(nullptr, "x\n", "y"), c.confirmed) << c.key;
    EXPECT_TRUE(theOperator().steps.empty()) << c.key;
    EXPECT_EQ(versionDialog(), nullptr) << c.key;
  }
  // Closing by the title bar counts as cancelling, the same answer as Escape.
  theOperator().steps.push_back([](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); });
  EXPECT_FALSE(D::run(nullptr, "x\n", "y"));
  EXPECT_EQ(theOperator().unexpected, 0);
}

TEST_F(Win32Updater, AutomaticRunWithoutAPackageWarnsStartsTheCommandAndEnds) {
  auto window = open({versionFile()});
  EXPECT_EQ(boxes, std::vector<Box>{kNoUpdate});
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  // A null handle means that the form has been destroyed, which these tests take as the end of the
  // program.
  EXPECT_EQ(window->handle(), nullptr);
}

TEST_F(Win32Updater, AutomaticRunInstallsAndLogsToTheMemoAndTheLogFile) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  const std::string version = versionFile();
  // The form's state once the run is over, before the end it asked for.
  std::string memo;
  bool menuShowing = true;
  // Built here and not through open, which would serve the run and the end in one go and leave no
  // memo to read.
  auto window = std::make_unique<UpgraderWindow>(install.windows(), std::vector{version}, false);
  HWND form = window->handle();
  // Replaces the fixture's recorder to check the owner too. The run is still waiting in the queue,
  // so its boxes already come here.
  setUpdaterBoxFunction(
      [&](HWND parent, const std::string& text, const std::string& caption, std::uint32_t flags) {
        boxes.push_back({text, caption, flags});
        EXPECT_EQ(parent, form);
      });
  ASSERT_NE(form, nullptr);
  // The run and the end it posts are served by the window's loop; the log
  // is read between the two.
  MSG message;
  // The handle is tested first: once the form is destroyed the loop must stop. An empty queue ends
  // it as well, so a run that never posts its end shows as a failed handle check and not as a
  // hang.
  while (window->handle() != nullptr && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    // Caught after the run and before dispatch handles it, as dispatching this message destroys
    // the form with its memo.
    if (message.hwnd == form && message.message == W::kEndMessage) {
      memo = textOf(window->control(W::kIdMemo));
      menuShowing = window->menuShowing();
    }
    window->dispatch(message);
  }
  EXPECT_EQ(boxes, std::vector<Box>{kRequested});
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(window->handle(), nullptr);
  EXPECT_FALSE(menuShowing);
  EXPECT_NE(memo.find("Efetuando backup da versão corrente...\r\n"), std::string::npos) << memo;
  EXPECT_NE(memo.find("Atualização Ok!\r\n"), std::string::npos) << memo;
  // The log file: Windows-1252 lines ending in CR LF, as the memo shows them.
  const std::string logged = install.read("logerros/upgrader.log");
  EXPECT_NE(logged.find("Atualização Ok!\r\n"), std::string::npos) << logged;
  // The whole log file has to appear in the memo as one unbroken piece, so both got the same lines
  // in the same order.
  EXPECT_NE(memo.find(logged), std::string::npos) << logged;
}

TEST_F(Win32Updater, AFatalErrorIsShownAndTheCommandStillStarts) {
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"a/x.dll", "1"}, {"b/x.dll", "2"}});
  auto window = open({versionFile()});
  EXPECT_EQ(boxes, (std::vector<Box>{kRequested,
                                     {"Pacote de dados incosistente!", "Erro",
                                      platform::kMbOk | platform::kMbIconError}}));
  EXPECT_FALSE(install.exists("x.dll"));
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(window->handle(), nullptr);
}

// What the system's message box "Erro" showed, and its owner.
struct SeenBox {
  std::vector<std::string> texts;
  HWND owner = nullptr;
};

// Static because the enumeration and timer callbacks are plain functions; a test clears it before
// use.
SeenBox& seenBox() {
  static SeenBox seen;
  return seen;
}

BOOL CALLBACK readBoxText(HWND child, LPARAM) {
  // The box's icon is a Static too but has no text, and the OK button has another class; what
  // remains is the message.
  if (className(child) == "Static" && GetWindowTextLengthW(child) > 0) {
    seenBox().texts.push_back(textOf(child));
  }
  return TRUE;
}

void CALLBACK answerErrorBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindowW(L"#32770", L"Erro");
  if (box == nullptr || IsWindowVisible(box) == 0) return;
  EnumChildWindows(box, &readBoxText, 0);
  seenBox().owner = GetWindow(box, GW_OWNER);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The system's own message box, owned by the form: read and answered as
// the operator would.
TEST_F(Win32Updater, AnInvalidVersionFileShowsTheSystemsBoxAndEndsWithoutStarting) {
  // An empty function removes the fixture's recorder, so the system's box appears and blocks until
  // answered.
  setUpdaterBoxFunction({});
  install.write("ruim.txt", "cmd=caixa32.exe\r\n");
  SeenBox& seen = seenBox();
  seen = {};
  // Started before the window is built, as the box can block the test from then on.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, &answerErrorBox);
  auto window = std::make_unique<UpgraderWindow>(
      install.windows(), std::vector{install.windowsPath("ruim.txt")}, false);
  HWND form = window->handle();
  window->serve();
  KillTimer(nullptr, timer);
  EXPECT_EQ(seen.texts, std::vector<std::string>{"Tipo de atualização não identificada!"});
  EXPECT_EQ(seen.owner, form);
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(window->handle(), nullptr);
}

TEST_F(Win32Updater, ManualCheckThroughTheKeys) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  auto window = open({versionFile(), "-manual"});
  ASSERT_NE(window->handle(), nullptr);
  EXPECT_TRUE(window->menuShowing());
  std::string text, message;
  theOperator().steps.push_back(answerWith(VK_ESCAPE, &text, &message));
  press(*window, '1');
  EXPECT_EQ(text,
            "Versão:      loja-09\r\nData e hora: 17/12/2026 10:30\r\n\r\nCorreções\r\nNovo "
            "relatório\r\n");
  EXPECT_EQ(message, "Tecle ENTER para atualizar ou ESC para cancelar");
  EXPECT_EQ(install.read("caixa32.exe"), "old");
  EXPECT_TRUE(window->screen().waitingForKey());
  EXPECT_FALSE(window->menuShowing());
  // The menu's tab is taken away during processing, so it cannot be clicked while a run or wait is
  // on.
  EXPECT_EQ(tabTexts(window->control(W::kIdPaginas)), std::vector<std::string>{"Processamento"});
  EXPECT_TRUE(shown(window->control(W::kIdTabProcessamento)));
  EXPECT_FALSE(shown(window->control(W::kIdTabMenu)));
  EXPECT_NE(textOf(window->control(W::kIdMemo))
                .find("Processo Cancelado pelo operador. Tecle ENTER!\r\n"),
            std::string::npos);
  press(*window, '1');        // the wait takes every key: no second check
  press(*window, VK_ESCAPE);  // ends the wait, not the program
  EXPECT_TRUE(window->menuShowing());
  EXPECT_TRUE(shown(window->control(W::kIdTabMenu)));
  EXPECT_EQ(GetFocus(), window->control(W::kIdBotVerificar));
  ASSERT_NE(window->handle(), nullptr);

  theOperator().steps.push_back(answerWith('1'));
  press(*window, VK_NUMPAD1);
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  const std::string memo = textOf(window->control(W::kIdMemo));
  // The last occurrence starting at size minus length means that the memo ends with this line and
  // nothing follows it.
  EXPECT_EQ(memo.rfind("Processo finalizado. Tecle ENTER!\r\n"),
            memo.size() - std::string("Processo finalizado. Tecle ENTER!\r\n").size())
      << memo;
  press(*window, VK_RETURN);
  EXPECT_TRUE(window->menuShowing());
  EXPECT_TRUE(starts.starts().empty());
  press(*window, VK_ESCAPE);  // ESC Finalizar
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(window->handle(), nullptr);
  // Zero shows that the 1 pressed during the wait opened no dialog: it would have had no step and
  // been counted.
  EXPECT_EQ(theOperator().unexpected, 0);
  EXPECT_TRUE(boxes.empty());
}

// The buttons clicked, and Enter on the focused one.
TEST_F(Win32Updater, ManualButtonsWithoutAPackage) {
  auto window = open({versionFile(), "-manual"});
  click(*window, W::kIdBotVerificar);
  EXPECT_TRUE(window->screen().waitingForKey());
  press(*window, VK_RETURN);
  click(*window, W::kIdBotRestaurar);
  const Box kNoRestore{"Restauração de versão não disponível no momento!", "ATENÇÃO",
                       platform::kMbOk | platform::kMbIconWarning};
  EXPECT_EQ(boxes, (std::vector<Box>{kNoUpdate, kNoRestore}));
  SetFocus(window->control(W::kIdBotRestaurar));
  // Restaurar has been given the focus, so Enter must press it and not the first button: a second
  // kNoRestore box appears.
  press(*window, VK_RETURN);
  EXPECT_EQ(boxes, (std::vector<Box>{kNoUpdate, kNoRestore, kNoRestore}));
  for (HWND parent : boxParents) EXPECT_EQ(parent, window->handle());
  click(*window, W::kIdBotFinalizar);
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(window->handle(), nullptr);
}

TEST_F(Win32Updater, ManualWithAnInvalidVersionFileInstallsNothing) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  install.write("ruim.txt", "versao=\r\n");
  auto window = open({install.windowsPath("ruim.txt"), "-manual"});
  EXPECT_EQ(boxes, std::vector<Box>{kUnknownKind});
  // With a valid version file this label reads Loja 5; without one there is no description to
  // show.
  EXPECT_EQ(textOf(window->control(W::kIdLVersaoAtual)), "");
  press(*window, '1');
  // The key repeats the error of the opening and starts no check, so the valid package on the
  // server is not installed.
  EXPECT_EQ(boxes, (std::vector<Box>{kUnknownKind, kUnknownKind}));
  EXPECT_EQ(install.read("caixa32.exe"), "old");
  EXPECT_TRUE(window->menuShowing());
  press(*window, VK_ESCAPE);
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(window->handle(), nullptr);
}

// The processing tab chosen by hand: the menu's keys are not taken there.
TEST_F(Win32Updater, TheProcessingTabChosenByHand) {
  auto window = open({versionFile(), "-manual"});
  HWND tabs = window->control(W::kIdPaginas);
  // TCM_SETCURSEL changes the tab without sending TCN_SELCHANGE, so the notification a click would
  // cause is sent by hand.
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  NMHDR change{tabs, static_cast<UINT_PTR>(W::kIdPaginas), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageW(window->handle(), WM_NOTIFY, W::kIdPaginas, reinterpret_cast<LPARAM>(&change));
  EXPECT_FALSE(window->menuShowing());
  EXPECT_TRUE(shown(window->control(W::kIdTabProcessamento)));
  EXPECT_FALSE(shown(window->control(W::kIdTabMenu)));
  // In the menu 2 would show the restore box and Escape would end the form; here neither may
  // happen.
  press(*window, '2');
  press(*window, VK_ESCAPE);
  EXPECT_TRUE(boxes.empty());
  EXPECT_NE(window->handle(), nullptr);
}

// Closing the form while a check runs (here: with the version dialog on
// screen) waits for the check to finish: the update is whole, then the
// form closes, and the command does not start (that is "ESC Finalizar").
TEST_F(Win32Updater, ClosingDuringACheckWaitsForIt) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  auto window = open({versionFile(), "-manual"});
  HWND form = window->handle();
  theOperator().steps.push_back([form](HWND dialog) {
    // Posted ahead of the key, so the form gets its close request from the dialog's loop while the
    // check is still waiting for the answer.
    PostMessageW(form, WM_CLOSE, 0, 0);
    post(dialog, VK_RETURN);
  });
  press(*window, '1');
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  EXPECT_NE(install.read("logerros/upgrader.log").find("Processo finalizado. Tecle ENTER!"),
            std::string::npos);
  EXPECT_EQ(window->handle(), nullptr);
  EXPECT_FALSE(IsWindow(form));
  EXPECT_TRUE(starts.starts().empty());
}

// The program itself, started as the calling program starts it: from the
// installation folder, with a version file whose name has a space and an
// accented letter, and "-manual". It shows the menu with the version file's
// description and ends when its form is closed, without starting the
// command.
TEST_F(Win32Updater, TheProgramReadsItsArgumentsAndEndsWithItsForm) {
  const std::string program = install.windowsPath("upgrader32.exe");
  // Copied into the installation folder, so the program runs from there; the logerros folder
  // checked at the end appears beside it.
  ASSERT_TRUE(
      CopyFileW(wide(kx::testing::CheckoutFixture::stageFolder() + "\\upgrader32.exe").c_str(),
                wide(program).c_str(), FALSE));
  // Named as the system names files: Windows-1252 turned to UTF-16.
  const std::string versionPath = install.windowsPath("versão loja.txt");
  ASSERT_TRUE(CopyFileW(wide(versionFile()).c_str(), wide(versionPath).c_str(), FALSE));
  // Both paths are quoted, since the space in the version file's name would otherwise split it
  // into two arguments.
  std::wstring commandLine = wide("\"" + program + "\" \"" + versionPath + "\" -manual");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  // Another process: its form is up once it first waits for input.
  ASSERT_EQ(WaitForInputIdle(process.hProcess, 20000), 0u);
  HWND form = FindWindowW(L"#32770", wide(forms::kMainTitle).c_str());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(IsWindowVisible(form));
  // Another process's control: its text asked for by message.
  HWND label = findControl(form, W::kIdLVersaoAtual);
  wchar_t text[64] = {};
  // GetWindowText does not fetch a control's text across processes, while the system carries the
  // buffer of WM_GETTEXT from one to the other.
  SendMessageW(label, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(narrow(text), "Loja 5");
  EXPECT_TRUE(IsWindowVisible(findControl(form, W::kIdTabMenu)));
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
  // Starts as a failure, so a GetExitCodeProcess that did not work cannot pass for exit code 0.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_TRUE(install.exists("logerros"));
}

// What the references show is fixed: the folders have the same names on
// every run.
class FixedFolder {
 public:
  explicit FixedFolder(const std::string& path) : path_(path) {
    // Leftovers of an interrupted run could change what the pictures show, so the folder starts
    // empty; an error here throws and fails the test.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~FixedFolder() {
    // A destructor must not throw, so a folder that cannot be removed is left for the next
    // constructor to clear.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would share one path, and the first to go would delete the other's folder.
  FixedFolder(const FixedFolder&) = delete;
  FixedFolder& operator=(const FixedFolder&) = delete;
  std::string windows() const { return path_ + "\\"; }
  void write(const std::string& name, const std::string& bytes) const {
    // A name may contain folders, such as atualiza before the package's file name, and a stream
    // does not create them. Binary mode keeps the CR LF and the package bytes as given.
    std::filesystem::create_directories(std::filesystem::path(path_ + "\\" + name).parent_path());
    std::ofstream(path_ + "\\" + name, std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

TEST_F(Win32Updater, LooksAsItsReferences) {
  // Declared before the window, so the folders are removed after it is gone.
  FixedFolder loja("C:\\kxupgrader\\loja");
  FixedFolder servidor("C:\\kxupgrader\\servidor");
  loja.write("caixa32.exe", "old");
  loja.write("versao.txt",
             "cmd=caixa32.exe -c 1\r\nversao=loja-05\r\nrelease=2.00\r\nbuild=1234\r\n"
             "dirserv=" +
                 servidor.windows() + "\r\ndescricao=Loja 5\r\n");
  // addPackage returns the package's bytes, written here where dirserv points, as this form does
  // not use the fixture's own server folder.
  servidor.write("atualiza\\kx2w-loja-09.kxp",
                 addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}}));
  auto window = open({loja.windows() + "versao.txt", "-manual"}, loja.windows());
  EXPECT_EQ(platform::win32::compareWithReference(window->handle(), "upgrader_menu"), "");
  bool looked = false;
  theOperator().steps.push_back([&](HWND dialog) {
    EXPECT_EQ(platform::win32::compareWithReference(dialog, "upgrader_version_dialog"), "");
    looked = true;
    post(dialog, VK_RETURN);
  });
  press(*window, '1');
  EXPECT_TRUE(looked);
  ASSERT_TRUE(window->screen().waitingForKey());
  EXPECT_EQ(platform::win32::compareWithReference(window->handle(), "upgrader_processing"), "");
}

}  // namespace
}  // namespace kx::upgrader::win32
