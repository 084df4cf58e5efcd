#include "kx/upgrader/main_form.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>

#include "kx/devsetup/cp1252.h"
#include "kx/upgrader/boxes.h"
#include "kx/upgrader/updater_forms.h"
#include "kx/upgrader/wx_forms.h"

namespace kx::upgrader {

using kx::devsetup::fromCp1252;

namespace {

wxFont tahomaBold(int pixels) { return wxFontInfo(wxSize(0, pixels)).FaceName("Tahoma").Bold(); }

// The product's emblem.
wxBitmap emblem() {
  const forms::EmblemLook& look = forms::kEmblem;
  wxBitmap bitmap(look.side, look.side, 24);
  wxMemoryDC dc(bitmap);
  dc.SetBackground(wxBrush(colourOf(forms::kMaroon)));
  dc.Clear();
  dc.SetPen(wxPen(*wxWHITE, look.frameWidth));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(look.frameInset, look.frameInset, look.side - 2 * look.frameInset,
                   look.side - 2 * look.frameInset);
  dc.SetTextForeground(*wxWHITE);
  dc.SetFont(wxFontInfo(wxSize(0, look.initialPixels)).FaceName(look.initialFace).Bold());
  const wxSize text = dc.GetTextExtent(look.initial);
  dc.DrawText(look.initial, (look.side - text.GetWidth()) / 2, (look.side - text.GetHeight()) / 2);
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

wxButton* menuButton(wxWindow* parent, int id, const char* text, int y, const char* name) {
  auto* button = new wxButton(parent, id, fromCp1252(text), wxPoint(187, y), wxSize(329, 41), 0,
                              wxDefaultValidator, name);
  button->SetFont(tahomaBold(19));
  button->SetForegroundColour(colourOf(forms::kMaroon));
  return button;
}

}  // namespace

TMain::TMain(const std::string& folder, const std::vector<std::string>& arguments)
    : wxFrame(nullptr, wxID_ANY, fromCp1252(forms::kMainTitle), wxPoint(349, 169), wxSize(719, 503),
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX), "Main") {
  build();
  showDialog_ = [](TDlgInfoVer& dialog) { return dialog.ShowModal(); };
  dialog_ = new TDlgInfoVer(this);
  UpdaterView& view = *this;
  screen_ = std::make_unique<UpdaterScreen>(view, folder, arguments);
  if (screen_->failed()) CallAfter([this] { end(); });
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
  Paginas->AddPage(TabMenu, fromCp1252(forms::kMenuPage), true);
  Paginas->AddPage(TabProcessamento, fromCp1252(forms::kProcessingPage));

  menuButton(TabMenu, kIdBotVerificar, forms::kBotVerificar, 144, "BotVerificar");
  menuButton(TabMenu, kIdBotRestaurar, forms::kBotRestaurar, 192, "BotRestaurar");
  menuButton(TabMenu, kIdBotFinalizar, forms::kBotFinalizar, 368, "BotFinalizar");
  auto* panel =
      new wxPanel(TabMenu, kIdPanel1, wxPoint(8, 10), wxSize(688, 121), wxBORDER_SUNKEN, "Panel1");
  new wxStaticBitmap(panel, kIdImage1, emblem(), wxPoint(8, 9), wxSize(64, 64), 0, "Image1");
  LVersaoAtual = new wxStaticText(panel, kIdLVersaoAtual, fromCp1252(forms::kVersaoAtual),
                                  wxPoint(91, 8), wxSize(521, 33),
                                  wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "LVersaoAtual");
  LVersaoAtual->SetFont(tahomaBold(13));
  auto* maker = new wxStaticText(
      panel, kIdLVersaoAtualizador, fromCp1252(forms::kVersaoAtualizador), wxPoint(91, 48),
      wxSize(521, 65), wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "LVersaoAtualizador");
  maker->SetFont(tahomaBold(13));

  LProcesso = new wxStaticText(TabProcessamento, kIdLProcesso, wxEmptyString, wxPoint(6, 11),
                               wxDefaultSize, 0, "LProcesso");
  LProcesso->SetFont(tahomaBold(21));
  LProcesso->SetForegroundColour(colourOf(forms::kMaroon));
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

bool TMain::menuShowing() { return Paginas->GetPageCount() == 2 && Paginas->GetSelection() == 0; }

void TMain::setCurrentVersion(const std::string& text) { LVersaoAtual->SetLabel(fromCp1252(text)); }

void TMain::setStatus(const std::string& text) { LProcesso->SetLabel(fromCp1252(text)); }

void TMain::appendLog(const std::string& line) { Memo->AppendText(fromCp1252(line) + "\n"); }

void TMain::keepAlive() {
  if (wxTheApp != nullptr) wxTheApp->Yield(true);
}

void TMain::showProcessing() {
  Memo->Clear();
  if (Paginas->GetPageCount() == 2) Paginas->RemovePage(0);
  Paginas->SetSelection(0);
}

void TMain::showMenu() {
  if (Paginas->GetPageCount() == 1) Paginas->InsertPage(0, TabMenu, fromCp1252(forms::kMenuPage));
  Paginas->SetSelection(0);
}

bool TMain::confirmVersion(const std::string& text, const std::string& message) {
  dialog_->Texto->SetValue(fromCp1252(text));
  dialog_->LMensagem->SetLabel(fromCp1252(message));
  return showDialog_(*dialog_) == wxID_OK;
}

void TMain::errorBox(const std::string& text) { upgrader::errorBox(text); }

void TMain::warningBox(const std::string& text) { upgrader::warningBox(text); }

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
  switch (screen_->afterShow()) {
    case UpdaterScreen::AfterShow::kNothing:
      break;
    case UpdaterScreen::AfterShow::kAutomaticRun:
      CallAfter([this] { automaticRun(); });
      break;
    case UpdaterScreen::AfterShow::kEnd:
      CallAfter([this] { end(); });
      break;
  }
}

void TMain::automaticRun() { screen_->automaticRun(); }

void TMain::verificar() { screen_->verificar(); }

void TMain::restaurar() { screen_->restaurar(); }

void TMain::finalizar() { screen_->finalizar(); }

void TMain::OnCharHook(wxKeyEvent& event) {
  if (!screen_->key(updaterKey(event.GetKeyCode()))) event.Skip();
}

}  // namespace kx::upgrader
