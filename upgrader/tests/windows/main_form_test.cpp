/*
 * Drives the real wxWidgets form through its functions and key events, and checks the boxes,
 * installed files, started commands and log it leaves. The fixture replaces the message box, the
 * version dialog and the end of the program by recorders, which must be in place before the form
 * is shown, because showing it can already run the whole update. Tests then send keys or call the
 * button handlers and compare the recorded lists. Two of them also compare the window with
 * reference pictures.
 */
#include "kx/upgrader/main_form.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "kx/devsetup/cp1252.h"
#include "kx/testing/process_starts.h"
#include "kx/upgrader/boxes.h"
#include "screenshot.h"
#include "update_fixture.h"
#include "window_support.h"

namespace kx::upgrader::test {
namespace {

using kx::devsetup::fromCp1252;
using kx::devsetup::test::compareWithReference;
using kx::devsetup::test::pump;

// The defaulted comparison lets whole lists be compared at once, so the order, caption, style and
// number of boxes all count.
struct Box {
  std::string text, caption;
  long style;
  bool operator==(const Box&) const = default;
};

class MainForm : public UpdateFixture {
 protected:
  MainForm() {
    // Set before any form exists, since an error in the version file is shown while the form is
    // opening and a real box would block the test.
    setBoxFunction([this](const std::string& text, const std::string& caption, long style) {
      boxes.push_back({text, caption, style});
    });
    starts.answer(kx::testing::ProcessStarts::Answer::kPretend);
  }
  ~MainForm() override {
    // The box function holds a pointer to this fixture, so it is dropped first. Destroy on a
    // top-level window only schedules the deletion, and pump lets it take place before the next
    // test.
    setBoxFunction({});
    if (form != nullptr) form->Destroy();
    pump();
  }
  // The form as the program makes it; its end is recorded, not carried out.
  TMain& open(std::vector<std::string> arguments) {
    form = new TMain(folder.empty() ? install.windows() : folder, arguments);
    // Both functions go in before Show, since an automatic run happens inside Show and the pump
    // that follows it.
    form->setEndFunction([this] { ++ends; });
    form->setDialogFunction([this](TDlgInfoVer& dialog) {
      dialogText = dialog.Texto->GetValue();
      dialogMessage = dialog.LMensagem->GetLabel();
      // Read when the dialog would open, so a test changes dialogAnswer before sending the key.
      return dialogAnswer;
    });
    form->Show();
    pump();
    return *form;
  }
  void key(int code) {
    // The char hook is the event wxWidgets offers to the window before the focused control gets
    // the key; sending it directly makes the test independent of the real keyboard focus.
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.SetEventObject(form);
    form->ProcessWindowEvent(event);
    pump();
  }
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& start : starts.starts()) out.push_back(start.commandLine);
    return out;
  }

  kx::testing::ProcessStarts starts;
  std::vector<Box> boxes;
  TMain* form = nullptr;
  std::string folder;  // the updater's folder, when not the install folder's own name
  int ends = 0;
  int dialogAnswer = wxID_OK;
  wxString dialogText, dialogMessage;
  const std::string command = "caixa32.exe -c 1";
};

const Box kNoUpdate{"Nenhuma atualização necessária no momento!", "ATENÇÃO", wxOK | wxICON_WARNING};
const Box kRequested{"Atualização solicitada!", "ATENÇÃO", wxOK | wxICON_WARNING};
const Box kUnknownKind{"Tipo de atualização não identificada!", "Erro", wxOK | wxICON_ERROR};

TEST_F(MainForm, TextsAndGeometry) {
  TMain& main = open({versionFile(), "-manual"});
  EXPECT_EQ(main.GetTitle(), fromCp1252("Módulo de Atualização Korvanix 2"));
  EXPECT_EQ(main.GetSize(), wxSize(719, 503));
  const kx::devsetup::test::Geometry controls[] = {
      {TMain::kIdBotVerificar, "BotVerificar", 187, 144, 329, 41},
      {TMain::kIdBotRestaurar, "BotRestaurar", 187, 192, 329, 41},
      {TMain::kIdBotFinalizar, "BotFinalizar", 187, 368, 329, 41},
      {TMain::kIdPanel1, "Panel1", 8, 10, 688, 121},
      {TMain::kIdImage1, "Image1", 8, 9, 64, 64},
      {TMain::kIdLVersaoAtual, "LVersaoAtual", 91, 8, 521, 33},
      {TMain::kIdLVersaoAtualizador, "LVersaoAtualizador", 91, 48, 521, 65},
      {TMain::kIdMemo, "Memo", 6, 47, 689, 386},
  };
  for (const auto& g : controls) kx::devsetup::test::expectGeometry(&main, g);
  const struct {
    int id;
    const char* text;
  } texts[] = {{TMain::kIdBotVerificar, "&1 Verificar Atualizações"},
               {TMain::kIdBotRestaurar, "&2 Restaurar Versão Anterior"},
               {TMain::kIdBotFinalizar, "ESC Finalizar"},
               {TMain::kIdLVersaoAtual, "Loja 5"}};
  for (const auto& t : texts) {
    EXPECT_EQ(main.FindWindow(t.id)->GetLabel(), fromCp1252(t.text)) << t.text;
  }
  auto* book = dynamic_cast<wxNotebook*>(main.FindWindow(TMain::kIdPaginas));
  ASSERT_NE(book, nullptr);
  ASSERT_EQ(book->GetPageCount(), 2u);
  EXPECT_EQ(book->GetPageText(0), fromCp1252("Menu de Funções"));
  EXPECT_EQ(book->GetPageText(1), fromCp1252("Processamento"));
}

TEST_F(MainForm, AutomaticRunWithoutAPackageWarnsStartsTheCommandAndEnds) {
  open({versionFile()});
  // No package was added, so the run has nothing to install, yet the command still has to start
  // and the form still has to end.
  EXPECT_EQ(boxes, std::vector<Box>{kNoUpdate});
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(ends, 1);
}

TEST_F(MainForm, AutomaticRunInstallsAndLogsToTheLogFile) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  // Drive letters keep the logged paths, and so the screenshot, the same
  // from run to run.
  kx::testing::ScopedEnv installDrive("KX_DRIVE_U", install.native());
  kx::testing::ScopedEnv serverDrive("KX_DRIVE_S", server.native());
  folder = "U:\\";
  // The return value is not used: the form gets the same file by its path on drive U:.
  versionFile("dirserv=S:\\\r\n");
  TMain& main = open({"U:\\versao.txt"});
  EXPECT_EQ(boxes, std::vector<Box>{kRequested});
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(main.menuShowing());
  // The log file: Windows-1252 lines ending in CR LF.
  const std::string logged = install.read("logerros/upgrader.log");
  EXPECT_NE(logged.find("Atualização Ok!\r\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Efetuando backup da versão corrente...\r\n"), std::string::npos);
  auto* memo = dynamic_cast<wxTextCtrl*>(main.FindWindow(TMain::kIdMemo));
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->GetValue().Contains(fromCp1252("Atualização Ok!\n")));
  EXPECT_EQ(compareWithReference(&main, "main_processing"), "");
}

TEST_F(MainForm, AFatalErrorIsShownAndTheCommandStillStarts) {
  // a/x.dll and b/x.dll share the file name x.dll, which makes the package inconsistent, and no
  // x.dll may be left in the installation folder.
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"a/x.dll", "1"}, {"b/x.dll", "2"}});
  open({versionFile()});
  EXPECT_EQ(boxes,
            (std::vector<Box>{kRequested,
                              {"Pacote de dados incosistente!", "Erro", wxOK | wxICON_ERROR}}));
  EXPECT_FALSE(install.exists("x.dll"));
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(ends, 1);
}

TEST_F(MainForm, AnInvalidVersionFileEndsWithoutStartingAnything) {
  // The file has a command but no versao entry, so the kind of update is unknown and even the
  // command it names must not start.
  install.write("ruim.txt", "cmd=caixa32.exe\r\n");
  open({install.windowsPath("ruim.txt")});
  EXPECT_EQ(boxes, std::vector<Box>{kUnknownKind});
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(ends, 1);
}

TEST_F(MainForm, ManualCheckShowsThePackageAndInstallsWhenConfirmed) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  TMain& main = open({versionFile(), "-manual"});
  EXPECT_TRUE(main.menuShowing());
  EXPECT_EQ(compareWithReference(&main, "main_menu"), "");
  EXPECT_EQ(ends, 0);
  // First round: the package is offered and declined, so the old file must stay.
  dialogAnswer = wxID_CANCEL;
  key('1');
  EXPECT_EQ(dialogText, fromCp1252("Versão:      loja-09\nData e hora: 17/12/2026 10:30\n\n"
                                   "Correções\nNovo relatório\n"));
  EXPECT_EQ(dialogMessage, fromCp1252("Tecle ENTER para atualizar ou ESC para cancelar"));
  EXPECT_EQ(install.read("caixa32.exe"), "old");
  EXPECT_TRUE(main.waitingForKey());
  EXPECT_FALSE(main.menuShowing());
  key(WXK_ESCAPE);  // ends the wait, not the program
  EXPECT_TRUE(main.menuShowing());
  EXPECT_EQ(ends, 0);

  dialogAnswer = wxID_OK;
  // Second round in the same form: the package is still offered, as the declined check changed
  // nothing.
  key('1');
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  key(WXK_RETURN);
  EXPECT_TRUE(main.menuShowing());
  // A manual install alone does not start the command; that waits for Finalizar.
  EXPECT_TRUE(starts.starts().empty());
  key(WXK_ESCAPE);  // ESC Finalizar
  EXPECT_EQ(commands(), std::vector<std::string>{command});
  EXPECT_EQ(ends, 1);
}

TEST_F(MainForm, ManualButtonsWithoutAPackage) {
  TMain& main = open({versionFile(), "-manual"});
  main.verificar();
  key(WXK_RETURN);
  main.restaurar();
  EXPECT_EQ(boxes, (std::vector<Box>{kNoUpdate,
                                     {"Restauração de versão não disponível no momento!", "ATENÇÃO",
                                      wxOK | wxICON_WARNING}}));
}

TEST_F(MainForm, ManualWithAnInvalidVersionFileInstallsNothing) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  install.write("ruim.txt", "versao=\r\n");
  TMain& main = open({install.windowsPath("ruim.txt"), "-manual"});
  EXPECT_EQ(boxes, std::vector<Box>{kUnknownKind});
  key('1');
  // The box appears once when the form opens and again for the key. No wait follows, so the menu
  // is still up, and the valid package on the server is not installed.
  EXPECT_EQ(boxes, (std::vector<Box>{kUnknownKind, kUnknownKind}));
  EXPECT_EQ(install.read("caixa32.exe"), "old");
  EXPECT_TRUE(main.menuShowing());
  main.finalizar();
  EXPECT_TRUE(starts.starts().empty());
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace kx::upgrader::test
