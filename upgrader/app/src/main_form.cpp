#include "kx/upgrader/main_form.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>

#include <cstdio>

#include "kx/devsetup/cp1252.h"
#include "kx/platform/file.h"
#include "kx/upgrader/boxes.h"
#include "kx/upgrader/folders.h"

namespace kx::upgrader {

namespace kp = kx::platform;
using kx::devsetup::fromCp1252;

namespace {

const wxColour kMaroon(0x80, 0, 0);

wxFont tahomaBold(int pixels) { return wxFontInfo(wxSize(0, pixels)).FaceName("Tahoma").Bold(); }

// The product's emblem: a maroon tile with the initial.
wxBitmap emblem() {
  wxBitmap bitmap(64, 64, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(kMaroon));
  dc.Clear();
  dc.SetPen(wxPen(*wxWHITE, 3));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(4, 4, 56, 56);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(wxSize(0, 40)).FaceName("Arial").Bold());
  const wxSize text = dc.GetTextExtent("K");
  dc.DrawText("K", (64 - text.GetWidth()) / 2, (64 - text.GetHeight()) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxButton* menuButton(wxWindow* parent, int id, const char* text, int y, const char* name) {
  auto* button = new wxButton(parent, id, fromCp1252(text), wxPoint(187, y), wxSize(329, 41), 0,
                              wxDefaultValidator, name);
  button->SetFont(tahomaBold(19));
  button->SetForegroundColour(kMaroon);
  return button;
}

std::string twoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

TMain::TMain(const std::string& folder, const std::vector<std::string>& arguments)
    : wxFrame(nullptr, wxID_ANY, fromCp1252("Módulo de Atualização Korvanix 2"), wxPoint(349, 169),
              wxSize(719, 503), wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX),
              "Main") {
  build();
  showDialog_ = [](TDlgInfoVer& dialog) { return dialog.ShowModal(); };
  try {
    dialog_ = new TDlgInfoVer(this);
    atualiza_ = std::make_unique<Atualiza>(folder);
    atualiza_->setLog([this](const std::string& line) { log(line); });
    atualiza_->setStatus([this](const std::string& text) { status(text); });
    atualiza_->setErrorBox([](const std::string& text) { errorBox(text); });
    // An update cut short is put back before anything else runs.
    atualiza_->recoverInterruptedUpdate();
    status("");
    atualiza_->readVersionFile(arguments.empty() ? std::string() : arguments[0]);
    status("");
    LVersaoAtual->SetLabel(fromCp1252(atualiza_->versionFile().descricao));
    const std::string logFolder = atualiza_->folder() + "logerros";
    if (makeFolders(logFolder)) logFile_ = logFolder + "\\upgrader.log";
    if (!atualiza_->valid()) errorBox("Tipo de atualização não identificada!");
    manual_ = arguments.size() > 1 && arguments[1] == "-manual";
  } catch (const std::exception& e) {
    errorBox(std::string("Erro UPGRADER32\r\n") + e.what());
    if (atualiza_) atualiza_->reset();
    CallAfter([this] { end(); });
  }
  Bind(wxEVT_SHOW, &TMain::OnShow, this);
  Bind(wxEVT_CHAR_HOOK, &TMain::OnCharHook, this);
}

TMain::~TMain() = default;

void TMain::build() {
  SetFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
  Paginas = new wxNotebook(this, kIdPaginas, wxDefaultPosition, wxDefaultSize, 0, "Paginas");
  TabMenu = new wxPanel(Paginas, kIdTabMenu, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                        "TabMenu");
  TabProcessamento = new wxPanel(Paginas, kIdTabProcessamento, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "TabProcessamento");
  Paginas->AddPage(TabMenu, fromCp1252("Menu de Funções"), true);
  Paginas->AddPage(TabProcessamento, fromCp1252("Processamento"));

  menuButton(TabMenu, kIdBotVerificar, "&1 Verificar Atualizações", 144, "BotVerificar");
  menuButton(TabMenu, kIdBotRestaurar, "&2 Restaurar Versão Anterior", 192, "BotRestaurar");
  menuButton(TabMenu, kIdBotFinalizar, "ESC Finalizar", 368, "BotFinalizar");
  auto* panel =
      new wxPanel(TabMenu, kIdPanel1, wxPoint(8, 10), wxSize(688, 121), wxBORDER_SUNKEN, "Panel1");
  new wxStaticBitmap(panel, kIdImage1, emblem(), wxPoint(8, 9), wxSize(64, 64), 0, "Image1");
  LVersaoAtual = new wxStaticText(
      panel, kIdLVersaoAtual, fromCp1252("Versão atual do módulo não identificada"), wxPoint(91, 8),
      wxSize(521, 33), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "LVersaoAtual");
  LVersaoAtual->SetFont(tahomaBold(13));
  auto* maker = new wxStaticText(
      panel, kIdLVersaoAtualizador,
      fromCp1252("Atualizador versão 1.00\nKorvanix - Sistemas para o varejo"), wxPoint(91, 48),
      wxSize(521, 65), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "LVersaoAtualizador");
  maker->SetFont(tahomaBold(13));

  LProcesso = new wxStaticText(TabProcessamento, kIdLProcesso, wxEmptyString, wxPoint(6, 11),
                               wxDefaultSize, 0, "LProcesso");
  LProcesso->SetFont(tahomaBold(21));
  LProcesso->SetForegroundColour(kMaroon);
  Memo = new wxTextCtrl(TabProcessamento, kIdMemo, wxEmptyString, wxPoint(6, 47), wxSize(689, 386),
                        wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxVSCROLL | wxTE_DONTWRAP,
                        wxDefaultValidator, "Memo");

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { verificar(); }, kIdBotVerificar);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { restaurar(); }, kIdBotRestaurar);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { finalizar(); }, kIdBotFinalizar);
  Centre(wxBOTH);
}

bool TMain::menuShowing() const {
  return Paginas->GetPageCount() == 2 && Paginas->GetSelection() == 0;
}

void TMain::log(const std::string& line) {
  Memo->AppendText(fromCp1252(line) + "\n");
  if (!logFile_.empty()) {
    const kp::FileHandle h =
        kp::openFile(logFile_.c_str(), kp::kAccessAppend, kp::kShareRead | kp::kShareWrite,
                     kp::Disposition::kOpenAlways);
    if (h != kp::kInvalidFile) {
      const std::string text = line + "\r\n";
      std::uint32_t done = 0;
      kp::writeFile(h, text.data(), static_cast<std::uint32_t>(text.size()), &done);
      kp::closeFile(h);
    }
  }
  // The window stays alive through long steps.
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

void TMain::status(const std::string& text) { LProcesso->SetLabel(fromCp1252(text)); }

void TMain::processingView() {
  status("");
  Memo->Clear();
  if (Paginas->GetPageCount() == 2) Paginas->RemovePage(0);
  Paginas->SetSelection(0);
}

void TMain::showMenu() {
  waiting_ = false;
  if (Paginas->GetPageCount() == 1) Paginas->InsertPage(0, TabMenu, fromCp1252("Menu de Funções"));
  Paginas->SetSelection(0);
}

void TMain::end() {
  if (end_) {
    end_();
  } else {
    Close(true);
  }
}

void TMain::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || shown_) return;
  shown_ = true;
  if (manual_) return;
  if (atualiza_ && atualiza_->valid()) {
    CallAfter([this] { automaticRun(); });
  } else {
    CallAfter([this] { end(); });
  }
}

void TMain::automaticRun() {
  processingView();
  try {
    if (atualiza_->findPackage() == 1) {
      warningBox("Atualização solicitada!");
      atualiza_->runUpdate();
    } else {
      warningBox("Nenhuma atualização necessária no momento!");
    }
  } catch (const std::exception& e) {
    errorBox(e.what());
  }
  end();
  atualiza_->startCommand();
}

void TMain::verificar() {
  // Without a version file there is nothing to check against: install nothing.
  if (!atualiza_->valid()) {
    errorBox("Tipo de atualização não identificada!");
    return;
  }
  processingView();
  try {
    if (atualiza_->findPackage() == 1) {
      const ArquivoKxp& package = atualiza_->package();
      const auto& d = package.date;
      std::string text = "Versão:      " + package.idVersao.text() + "\n" +
                         "Data e hora: " + twoDigits(d.day) + "/" + twoDigits(d.month) + "/" +
                         std::to_string(d.year) + " " + twoDigits(d.hour) + ":" +
                         twoDigits(d.minute) + "\n\n";
      for (const std::string& line : package.descricao) text += line + "\n";
      dialog_->Texto->SetValue(fromCp1252(text));
      dialog_->LMensagem->SetLabel(fromCp1252("Tecle ENTER para atualizar ou ESC para cancelar"));
      if (showDialog_(*dialog_) == wxID_OK) {
        log("Atualização solicitada!");
        atualiza_->runUpdate();
        log("Processo finalizado. Tecle ENTER!");
      } else {
        log("Processo Cancelado pelo operador. Tecle ENTER!");
      }
    } else {
      warningBox("Nenhuma atualização necessária no momento!");
    }
  } catch (const std::exception& e) {
    errorBox(e.what());
  }
  // Enter or Esc brings the menu back.
  enterPressed_ = escPressed_ = false;
  waiting_ = true;
}

void TMain::restaurar() { warningBox("Restauração de versão não disponível no momento!"); }

void TMain::finalizar() {
  if (atualiza_->valid()) atualiza_->startCommand();
  end();
}

void TMain::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) enterPressed_ = true;
  if (key == WXK_ESCAPE) escPressed_ = true;
  if (waiting_) {
    if (enterPressed_ || escPressed_) showMenu();
    return;
  }
  if (menuShowing()) {
    if (key == WXK_ESCAPE) return finalizar();
    if (key == '1' || key == WXK_NUMPAD1) return verificar();
    if (key == '2' || key == WXK_NUMPAD2) return restaurar();
  }
  event.Skip();
}

}  // namespace kx::upgrader
