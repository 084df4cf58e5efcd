// What the updater's main form does, apart from any toolkit: its creation
// (the version file, the log file, the mode), the automatic run, the three
// menu buttons, the log and the keys it sees first. A form draws it through
// UpdaterView; the wxWidgets form is one, a Win32 one can be another.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kx/upgrader/atualiza.h"

namespace kx::upgrader {

// The form as the behaviour sees it. Texts are Windows-1252.
class UpdaterView {
 public:
  virtual void setCurrentVersion(const std::string& text) = 0;  // LVersaoAtual
  virtual void setStatus(const std::string& text) = 0;          // LProcesso
  virtual void appendLog(const std::string& line) = 0;          // a line of Memo
  // Memo emptied; the processing page shown and the menu page hidden.
  virtual void showProcessing() = 0;
  virtual void showMenu() = 0;
  virtual bool menuShowing() = 0;
  // The version dialog showing `text` and `message`; true when confirmed.
  virtual bool confirmVersion(const std::string& text, const std::string& message) = 0;
  virtual void errorBox(const std::string& text) = 0;
  virtual void warningBox(const std::string& text) = 0;
  // Serves the window's pending messages through a long step.
  virtual void keepAlive() = 0;
  // The program ends (the form closes).
  virtual void end() = 0;

 protected:
  ~UpdaterView() = default;
};

enum class UpdaterKey { kEnter, kEscape, kZero, kOne, kTwo, kOther };

// The version dialog's answer to a key: confirmed (Enter, '1'), cancelled
// (Esc, '0'), or none (the key is not the dialog's).
std::optional<bool> versionDialogAnswer(UpdaterKey key);

class UpdaterScreen {
 public:
  // The form's creation. `folder`: the updater's folder (Windows path);
  // `arguments`: the version file, then optionally "-manual".
  UpdaterScreen(UpdaterView& view, const std::string& folder,
                const std::vector<std::string>& arguments);
  ~UpdaterScreen();
  UpdaterScreen(const UpdaterScreen&) = delete;
  UpdaterScreen& operator=(const UpdaterScreen&) = delete;

  // The creation failed (its error box shown): the program ends at once.
  bool failed() const { return failed_; }

  // What the form does once first shown.
  enum class AfterShow { kNothing, kAutomaticRun, kEnd };
  AfterShow afterShow() const;

  // The automatic run (the message 0x8065 of the form's first show).
  void automaticRun();
  // The three buttons.
  void verificar();
  void restaurar();
  void finalizar();

  // A key the form sees before its controls; true when it was used here.
  bool key(UpdaterKey key);

  // The data module's callbacks.
  void log(const std::string& line);
  void status(const std::string& text);

  Atualiza& atualiza() { return *atualiza_; }
  bool manual() const { return manual_; }
  bool waitingForKey() const { return waiting_; }
  const std::string& logFile() const { return logFile_; }

  // The version dialog's text for a package: version, date, description.
  static std::string versionText(const ArquivoKxp& package);

 private:
  void processingView();
  void showMenu();

  UpdaterView& view_;
  std::unique_ptr<Atualiza> atualiza_;
  bool failed_ = false;
  bool manual_ = false;
  std::string logFile_;
  bool enterPressed_ = false, escPressed_ = false;
  bool waiting_ = false;
};

}  // namespace kx::upgrader
