// The updater form's behaviour without a toolkit: a view that records what
// the form would show, and the keys and buttons as the operator uses them.
#include "kx/upgrader/updater_screen.h"

#include <gtest/gtest.h>

#include "kx/testing/process_starts.h"
#include "update_fixture.h"

namespace kx::upgrader::test {
namespace {

// Keeps what the form asks for in plain fields that the tests read back, so no toolkit is needed.
// The menu flag starts true, as if the form opened on its menu, and confirm is the answer the
// version dialog will give.
class RecordingView final : public UpdaterView {
 public:
  void setCurrentVersion(const std::string& text) override { currentVersion = text; }
  void setStatus(const std::string& text) override { status = text; }
  void appendLog(const std::string& line) override { memo.push_back(line); }
  // Clearing memo here means it holds only the lines of the latest run, so memo.back() is that
  // run's last line.
  void showProcessing() override {
    memo.clear();
    menu = false;
  }
  void showMenu() override { menu = true; }
  bool menuShowing() override { return menu; }
  // Returns at once with the preset answer; a test sets confirm before the key that leads to the
  // dialog.
  bool confirmVersion(const std::string& text, const std::string& message) override {
    dialogText = text;
    dialogMessage = message;
    return confirm;
  }
  // The prefix keeps the two kinds of box apart while one list preserves the order in which they
  // appeared.
  void errorBox(const std::string& text) override { boxes.push_back("Erro: " + text); }
  void warningBox(const std::string& text) override { boxes.push_back("ATENÇÃO: " + text); }
  void keepAlive() override { ++kept; }
  void end() override { ++ends; }

  std::string currentVersion, status, dialogText, dialogMessage;
  std::vector<std::string> memo, boxes;
  bool menu = true;
  bool confirm = true;
  int kept = 0;
  int ends = 0;
};

class UpdaterScreenTest : public UpdateFixture {
 protected:
  // Starts are recorded and answered with kPretend, since the caixa32.exe of these tests is a few
  // bytes of text and could not run.
  UpdaterScreenTest() { starts.answer(kx::testing::ProcessStarts::Answer::kPretend); }
  kx::testing::ProcessStarts starts;
  RecordingView view;
};

TEST_F(UpdaterScreenTest, AutomaticModeRunsOnceThenEndsAndStartsTheCommand) {
  install.write("caixa32.exe", "old");
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  UpdaterScreen screen(view, install.windows(), {versionFile()});
  ASSERT_FALSE(screen.failed());
  EXPECT_FALSE(screen.manual());
  // afterShow names the next step and the caller carries it out, so the result is checked before
  // automaticRun is called.
  ASSERT_EQ(screen.afterShow(), UpdaterScreen::AfterShow::kAutomaticRun);
  screen.automaticRun();
  EXPECT_EQ(install.read("caixa32.exe"), "new");
  EXPECT_EQ(view.boxes, std::vector<std::string>{"ATENÇÃO: Atualização solicitada!"});
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(starts.starts().size(), 1u);
  EXPECT_FALSE(view.menu);
  EXPECT_GT(view.kept, 0);  // every log line serves the window
}

TEST_F(UpdaterScreenTest, AnInvalidVersionFileEndsWithoutRunning) {
  install.write("ruim.txt", "versao=\r\n");
  UpdaterScreen screen(view, install.windows(), {install.windowsPath("ruim.txt")});
  // The box comes from the constructor, before afterShow is asked: versao has no value, so the
  // kind of update cannot be told.
  EXPECT_EQ(view.boxes, std::vector<std::string>{"Erro: Tipo de atualização não identificada!"});
  EXPECT_EQ(screen.afterShow(), UpdaterScreen::AfterShow::kEnd);
}

// The keys the form sees first: in the menu 1, 2 and Esc are its buttons;
// after a check any Enter or Esc brings the menu back and nothing else.
TEST_F(UpdaterScreenTest, KeysInTheMenuAndInTheWait) {
  addPackage("kx2w-loja-09.kxp", "loja-09", {{"caixa32.exe", "new"}});
  UpdaterScreen screen(view, install.windows(), {versionFile(), "-manual"});
  EXPECT_EQ(screen.afterShow(), UpdaterScreen::AfterShow::kNothing);
  EXPECT_FALSE(screen.key(UpdaterKey::kOther));
  EXPECT_FALSE(screen.key(UpdaterKey::kEnter));  // Enter in the menu goes to the buttons
  // Declining the dialog ends the check as cancelled, which still waits for a key before the menu
  // returns.
  view.confirm = false;
  EXPECT_TRUE(screen.key(UpdaterKey::kOne));
  EXPECT_EQ(view.dialogMessage, "Tecle ENTER para atualizar ou ESC para cancelar");
  EXPECT_EQ(view.memo.back(), "Processo Cancelado pelo operador. Tecle ENTER!");
  EXPECT_TRUE(screen.waitingForKey());
  for (UpdaterKey waitKey : {UpdaterKey::kOne, UpdaterKey::kTwo, UpdaterKey::kOther}) {
    EXPECT_TRUE(screen.key(waitKey));  // taken, and nothing happens
    EXPECT_TRUE(screen.waitingForKey());
    EXPECT_FALSE(view.menu);
  }
  EXPECT_TRUE(screen.key(UpdaterKey::kEscape));  // ends the wait, not the program
  EXPECT_TRUE(view.menu);
  EXPECT_EQ(view.ends, 0);
  EXPECT_TRUE(screen.key(UpdaterKey::kTwo));
  EXPECT_EQ(view.boxes.back(), "ATENÇÃO: Restauração de versão não disponível no momento!");
  EXPECT_TRUE(screen.key(UpdaterKey::kEscape));  // ESC Finalizar
  EXPECT_EQ(view.ends, 1);
  // One start for the whole sequence: the cancelled check and the refused restore add none to that
  // of Finalizar.
  EXPECT_EQ(starts.starts().size(), 1u);
}

// An empty optional marks a key that is no answer, which differs from false, the answer that
// cancels.
TEST(UpdaterScreenText, VersionDialogKeys) {
  const struct {
    UpdaterKey key;
    std::optional<bool> answer;
  } cases[] = {{UpdaterKey::kEnter, true},       {UpdaterKey::kOne, true},
               {UpdaterKey::kEscape, false},     {UpdaterKey::kZero, false},
               {UpdaterKey::kTwo, std::nullopt}, {UpdaterKey::kOther, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(versionDialogAnswer(c.key), c.answer) << static_cast<int>(c.key);
  }
}

TEST(UpdaterScreenText, VersionDialogText) {
  ArquivoKxp package;
  package.idVersao = VersaoKxp::parseKey("loja-9");
  package.date.day = 7;
  package.date.month = 3;
  package.date.year = 2026;
  package.date.hour = 9;
  package.date.minute = 5;
  package.descricao = {"Correções", "Novo relatório"};
  // The key loja-9 is shown with two digits as loja-09, and day 7, month 3, 9 hours and 5 minutes
  // become 07/03 and 09:05. Each description line ends in its own newline, the last one too.
  EXPECT_EQ(UpdaterScreen::versionText(package),
            "Versão:      loja-09\nData e hora: 07/03/2026 09:05\n\nCorreções\nNovo relatório\n");
}

}  // namespace
}  // namespace kx::upgrader::test
