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
#include "kx/upgrader/version_dialog.h"

namespace kx::upgrader {

class TMain : public wxFrame {
 public:
  enum : int {
    kIdPaginas = 1001,
    kIdTabMenu,
    kIdTabProcessamento,
    kIdBotVerificar,
    kIdBotRestaurar,
    kIdBotFinalizar,
    kIdPanel1,
    kIdImage1,
    kIdLVersaoAtual,
    kIdLVersaoAtualizador,
    kIdLProcesso,
    kIdMemo,
  };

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

  Atualiza& atualiza() { return *atualiza_; }
  TDlgInfoVer& dialog() { return *dialog_; }
  bool manual() const { return manual_; }
  bool waitingForKey() const { return waiting_; }
  bool menuShowing() const;
  const std::string& logFile() const { return logFile_; }

  // The data module's callbacks.
  void log(const std::string& line);
  void status(const std::string& text);

 private:
  void build();
  void processingView();
  void showMenu();
  void end();
  void OnShow(wxShowEvent& event);
  void OnCharHook(wxKeyEvent& event);

  std::unique_ptr<Atualiza> atualiza_;
  TDlgInfoVer* dialog_ = nullptr;
  bool manual_ = false;
  std::string logFile_;
  bool enterPressed_ = false, escPressed_ = false;
  bool waiting_ = false;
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
