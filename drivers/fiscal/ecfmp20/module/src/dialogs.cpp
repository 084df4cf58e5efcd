// The configuration dialog (1) with the printer search, the information
// list (5), the non-fiscal receipts dialog (11) and the about box (7).
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "kx/ecfmp2550/info_dialog.h"
#include "kx/fiscal/dialogs.h"
#include "mp20_driver.h"

namespace kx::ecfmp20 {
namespace {

using namespace kx::platform;

// Describes the driver's dialogs as constant tables and moves data between their controls and the
// Mp20 settings. The numeric ids tie the two together: configInit, configReadBack and
// configCommand use the same literals as this table, so an id changed here must change there too.
// configInit fills the check boxes from the members and configReadBack takes them back, while
// configCommand serves the three buttons that open or search something. Among these, the
// information button ends in fillInfo, which queries the printer over link_.
constexpr DialogControl kConfigControls[] = {
    {300, ControlKind::kGroupBox, " &Comunicação ", 8, 4, 246, 30, 0},
    {100, ControlKind::kStatic, "P&orta:", 14, 17, 24, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 15, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 14, 60, 14, kCtlTabStop},
    {301, ControlKind::kGroupBox, " &Funções Auxiliares ", 8, 38, 246, 28, 0},
    {106, ControlKind::kButton, "&Informações...", 14, 48, 72, 14, kCtlTabStop},
    {102, ControlKind::kButton, "Compro&vantes...", 92, 48, 72, 14, kCtlTabStop},
    {104, ControlKind::kGroupBox, " &Opções ", 8, 70, 246, 80, 0},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 14, 80, 110, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "NÃO Controlar Redução &Z Automática", 14, 92, 200, 10,
     kCtlTabStop},
    {105, ControlKind::kCheckBox, "&Testar DSR ou CTS", 14, 104, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Imprimir C&heque (MP-40)", 130, 104, 110, 10, kCtlTabStop},
    {108, ControlKind::kCheckBox, "Gerar T&RACE", 14, 116, 110, 10, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 40, 158, 54, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 104, 158, 54, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 168, 158, 54, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração da Impressora Fiscal Bematech MP-20/40 FI II",
    262,
    180,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal Bematech MP-20/40 FI II", 10,
     10, 280, 18, 0},
    {101, ControlKind::kStatic, "Versão 1.18", 10, 32, 200, 8, 0},
    {102, ControlKind::kStatic, "Korvanix", 10, 44, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 125, 60, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 300,
                                           82, kAboutControls,          std::size(kAboutControls)};

// The list's id is the constant that fillInfo passes to AddInfoLine, so the lines land in this
// control.
constexpr DialogControl kInfoControls[] = {
    {ecfmp2550::kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da Bematech MP-20 FI II", 250, 180, kInfoControls, std::size(kInfoControls)};

}  // namespace

const DialogTemplate& Mp20::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Mp20::aboutTemplate() const { return kAboutTemplate; }

// Box 103 carries the label about the automatic Z reduction but shows forcaAbertura_; the pairing
// must stay the same in configReadBack.
void Mp20::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(103, forcaAbertura_);
  dialog.setChecked(105, testaDsr_);
  dialog.setChecked(107, imprimeCheque_);
  dialog.setChecked(108, gerarTrace_);
}

// The port text passes through At9600 before it is stored again. A changed testaDsr_ is not handed
// to link_ here: that happens in initPrinter or when the settings are read.
void Mp20::configReadBack(DialogWindow& dialog) {
  setPortSettings(ecfmp2550::At9600(portSettings()));
  gaveta_ = dialog.isChecked(110);
  forcaAbertura_ = dialog.isChecked(103);
  testaDsr_ = dialog.isChecked(105);
  imprimeCheque_ = dialog.isChecked(107);
  gerarTrace_ = dialog.isChecked(108);
}

void Mp20::fillInfo(DialogWindow& dialog) {
  dayCheck();
  // Without the totals nothing is listed, neither the version nor the status lines. A version that
  // cannot be read costs only its own line.
  if (!readTotals()) return;
  // Two BCD bytes read as a number with two decimals: the version in hundredths.
  if (const auto v = link_.readBcd(kVarVersion, 2, 2)) {
    char text[32];
    // The cast truncates, so 0.5 is added first: a version read as 3.10 could become 309.99 when
    // multiplied, and still prints as "0310".
    std::snprintf(text, sizeof text, "%04lu", static_cast<unsigned long>(*v * 100 + 0.5));
    fiscal::AddInfoLine(dialog, ecfmp2550::kInfoList, "Versão:", text);
  }
  ecfmp2550::AddStatusLines(dialog, link_, day_.aberto, [this](std::uint16_t i) {
    // The result of LeAliquota is not looked at; starting from 0 gives the line a defined rate if
    // none is written.
    double rate = 0;
    LeAliquota(i, &rate);
    return rate;
  });
}

// "Comprovantes..." opens dialog 11, its choice written with the other
// settings on OK; "Procurar..." searches the ports; "Informações..." lists
// what the printer says of itself.
void Mp20::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  // Other notifications, such as a selection change in the port combo, must not start a search or
  // open a dialog.
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 102: {
      // The dialog edits this local copy, so leaving it by anything but OK keeps the members as
      // they were.
      fiscal::ReceiptSettings settings;
      settings.kind = tipoVinculado_;
      settings.title = tituloVinculado_;
      settings.titleMin = 0;
      // The same upper limit as in readOwnSettings, where a stored title above 99 falls back to 1.
      settings.titleMax = 99;
      fiscal::ReceiptsDlgProc handler(settings);
      // A result of 1 is taken as OK. The handler and its settings live on this stack frame, so
      // they must outlast the dialog.
      if (runDialog(fiscal::kReceiptsTemplate, handler, dialog.handle()) == 1) {
        tipoVinculado_ = settings.kind;
        tituloVinculado_ = settings.title;
      }
      return;
    }
    case 109:
      // What the user has entered is taken over before the search works on the driver. The combo
      // is refilled from portSettings() only after a successful search, so a failed one leaves the
      // displayed choice alone.
      settingsFromDialog(dialog);
      if (ecfmp2550::SearchPrinter(*this, dialog)) {
        fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
      }
      return;
    case 106:
      // The callback receives the dialog to fill as d; writing to the outer dialog instead would
      // address the configuration window, which has no such list.
      ecfmp2550::ShowInformation(*this, dialog, kInfoTemplate,
                                 [this](DialogWindow& d) { fillInfo(d); });
      return;
    default:
      return;
  }
}

}  // namespace kx::ecfmp20
