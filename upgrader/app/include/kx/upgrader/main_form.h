// TMain, the updater's window: a menu page for the operator ("-manual") and
// a processing page with the status and the log. Without "-manual" the
// update runs as soon as the window is shown, then the program ends and the
// version file's command starts.
#pragma once
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kx/upgrader/atualiza.h"
#include "kx/upgrader/updater_forms.h"
#include "kx/upgrader/updater_screen.h"
#include "kx/upgrader/version_dialog.h"

namespace kx::upgrader {

class TMain : public wxFrame, public forms::MainFormIds, private UpdaterView {
 public:
  // `folder`: the updater's folder (Windows path); `arguments`: the
  // program's arguments (the version file, then optionally "-manual").
  TMain(const std::string& folder, const std::vector<std::string>& arguments);
  ~TMain() override;

  // How the version dialog is shown: wxID_OK when confirmed. Tests answer
  // for the operator.
  using DialogFunction = std::function<int(TDlgInfoVer&)>;
  void setDialogFunction(DialogFunction show) { showDialog_ = std::move(show); }
  // How the program ends (default: the window closes).
  void setEndFunction(std::function<void()> end) { end_ = std::move(end); }

  // The automatic run (the message 0x8065 of the form's first show).
  void automaticRun();
  // The three buttons.
  void verificar();
  void restaurar();
  void finalizar();

  Atualiza& atualiza() { return screen_->atualiza(); }
  TDlgInfoVer& dialog() { return *dialog_; }
  bool manual() const { return screen_->manual(); }
  bool waitingForKey() const { return screen_->waitingForKey(); }
  bool menuShowing() override;
  const std::string& logFile() const { return screen_->logFile(); }

  // The data module's callbacks.
  void log(const std::string& line) { screen_->log(line); }
  void status(const std::string& text) { screen_->status(text); }

 private:
  void build();
  void OnShow(wxShowEvent& event);
  void OnCharHook(wxKeyEvent& event);

  // UpdaterView.
  void setCurrentVersion(const std::string& text) override;
  void setStatus(const std::string& text) override;
  void appendLog(const std::string& line) override;
  void showProcessing() override;
  void showMenu() override;
  bool confirmVersion(const std::string& text, const std::string& message) override;
  void errorBox(const std::string& text) override;
  void warningBox(const std::string& text) override;
  void keepAlive() override;
  void end() override;

  TDlgInfoVer* dialog_ = nullptr;
  std::unique_ptr<UpdaterScreen> screen_;
  bool shown_ = false;
  DialogFunction showDialog_;
  std::function<void()> end_;

  wxNotebook* Paginas = nullptr;
  wxPanel* TabMenu = nullptr;
  wxPanel* TabProcessamento = nullptr;
  wxStaticText* LVersaoAtual = nullptr;
  wxStaticText* LProcesso = nullptr;
  wxTextCtrl* Memo = nullptr;
};

}  // namespace kx::upgrader
