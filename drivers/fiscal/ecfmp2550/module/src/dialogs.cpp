// The driver's dialogs: configuration (1) with the printer search and the
// information button, the information list (5) and the about box (7).
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kx/ecfmp2550/info_dialog.h"
#include "kx/fiscal/dialogs.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

using namespace kx::platform;

// Lays out the driver's three dialogs and moves the settings between the driver's fields and the
// configuration dialog. configInit shows the fields, configReadBack stores the controls back into
// them, and configCommand answers the search and information buttons. The information button opens
// a second dialog whose list fillInfo fills with values read from the printer. Controls are tied
// to code by their numeric ids alone, so an id changed in a table must change in these methods
// too.
constexpr std::int32_t kModPadraoEdit = 203;

// Control 102 is both hidden and disabled, and configCommand has no case for it. The range in the
// text of 202 is only a label; the limit that counts is kPaymentNames in configReadBack.
constexpr DialogControl kConfigControls[] = {
    {300, ControlKind::kGroupBox, " &Comunicação ", 8, 4, 246, 30, 0},
    {100, ControlKind::kStatic, "P&orta:", 14, 17, 24, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 15, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 14, 60, 14, kCtlTabStop},
    {301, ControlKind::kGroupBox, " &Funções Auxiliares ", 8, 38, 246, 28, 0},
    {106, ControlKind::kButton, "&Informações...", 14, 48, 72, 14, kCtlTabStop},
    {102, ControlKind::kButton, "Compro&vantes...", 92, 48, 72, 14, kCtlHidden | kCtlDisabled},
    {104, ControlKind::kGroupBox, " &Opções ", 8, 70, 246, 110, 0},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 14, 80, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "&Sinal Invertido", 130, 80, 110, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "NÃO Controlar Redução &Z Automática", 14, 92, 200, 10,
     kCtlTabStop},
    {105, ControlKind::kCheckBox, "&Testar DSR ou CTS", 14, 104, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Imprimir C&heque (MP-50)", 130, 104, 110, 10, kCtlTabStop},
    {113, ControlKind::kCheckBox, "Gerar &Trace", 14, 116, 110, 10, kCtlTabStop},
    {202, ControlKind::kStatic, "&Modalidade de Pagamento Padrão (1 a 20):", 14, 132, 150, 8, 0},
    {kModPadraoEdit, ControlKind::kEdit, nullptr, 170, 130, 30, 12, kCtlNumber | kCtlTabStop},
    {108, ControlKind::kCheckBox, "&Utilizar apenas", 14, 148, 70, 10, kCtlTabStop},
    {111, ControlKind::kStatic, "esta modalidade de pagamento", 86, 149, 120, 8, 0},
    {1, ControlKind::kDefaultButton, "OK", 40, 188, 54, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 104, 188, 54, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 168, 188, 54, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração Impressora Fiscal Bematech MP-25/50/2000/6000 TH FI",
    262,
    210,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic,
     "Device Driver para Impressora Fiscal Bematech\n Modelos MP-25/50 FI e MP-2000/6000 TH FI", 10,
     10, 280, 18, 0},
    {101, ControlKind::kStatic, "Versão 1.01", 10, 32, 200, 8, 0},
    {102, ControlKind::kStatic, "Korvanix", 10, 44, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 125, 60, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 300,
                                           82, kAboutControls,          std::size(kAboutControls)};

// The list's id, kInfoList, is where fillInfo adds its lines. The only button carries id 2, which
// is Cancelar in the configuration dialog, so closing this one stores nothing.
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da Bematech MP-25/50 FI", 250, 180, kInfoControls, std::size(kInfoControls)};

}  // namespace

const DialogTemplate& Mp2550::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Mp2550::aboutTemplate() const { return kAboutTemplate; }

// Each id here needs its counterpart in configReadBack, or a setting would be shown but not kept.
// The port combo is not filled here.
void Mp2550::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(103, forcaAbertura_);
  dialog.setChecked(105, testaDsr_);
  dialog.setChecked(107, imprimeCheque_);
  dialog.setChecked(108, usarApenasPadrao_);
  dialog.setChecked(112, gavetaInvertida_);
  dialog.setChecked(113, traceOn());
  dialog.setText(kModPadraoEdit, std::to_string(modPadrao_).c_str());
}

void Mp2550::configReadBack(DialogWindow& dialog) {
  // Works on the port settings the driver already holds; the port combo is not read in this
  // method.
  setPortSettings(At9600(portSettings()));
  gaveta_ = dialog.isChecked(110);
  forcaAbertura_ = dialog.isChecked(103);
  testaDsr_ = dialog.isChecked(105);
  imprimeCheque_ = dialog.isChecked(107);
  usarApenasPadrao_ = dialog.isChecked(108);
  gavetaInvertida_ = dialog.isChecked(112);
  setTraceOn(dialog.isChecked(113));
  const std::string edit = dialog.text(kModPadraoEdit);
  char* end = nullptr;
  const long value = std::strtol(edit.c_str(), &end, 10);
  // The whole text must be a number within the range: "12" is taken, while "12a" stops at the
  // letter and "0" or an empty text falls below 1. A rejected entry leaves modPadrao_ as it was,
  // without a message, and the other settings are stored all the same.
  if (!edit.empty() && end != nullptr && *end == '\0' && value >= 1 &&
      value <= static_cast<long>(kPaymentNames)) {
    modPadrao_ = static_cast<std::uint32_t>(value);
  }
}

bool Mp2550::searchPrinter(DialogWindow& dialog) { return SearchPrinter(*this, dialog); }

void Mp2550::infoButton(DialogWindow& dialog) {
  // The callback gets the information dialog as d, not the configuration dialog passed in here, so
  // the lines land in the right list.
  ShowInformation(*this, dialog, kInfoTemplate, [this](DialogWindow& d) { fillInfo(d); });
}

void Mp2550::fillInfo(DialogWindow& dialog) {
  // If the day check fails the totals are not read, and either failure leaves the list without
  // lines from here.
  if (!dayCheck() || !readTotals()) return;
  // Three BCD bytes hold six digits, hence the zero padding: 101 is shown as 000101. An unreadable
  // version only drops its own line; the status lines still follow.
  if (const auto v = link_.readBcd(kVarVersion, 3, 0)) {
    char text[32];
    std::snprintf(text, sizeof text, "%06lu", static_cast<unsigned long>(*v));
    fiscal::AddInfoLine(dialog, kInfoList, "Versão:", text);
  }
  AddStatusLines(dialog, link_, day_.aberto, [this](std::uint16_t i) {
    // The result of LeAliquota is not looked at, so a rate it does not write is listed as 0.
    double rate = 0;
    LeAliquota(i, &rate);
    return rate;
  });
}

void Mp2550::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109:
      // The dialog's choices are taken over before the search, which works on the driver object.
      // The combo is refilled only when a printer was found, so a failed search leaves the list as
      // the user had it.
      settingsFromDialog(dialog);
      if (searchPrinter(dialog)) fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
      return;
    case 106:
      // Unlike the search, this does not take over the dialog's choices first: the information is
      // read with the settings the driver already has.
      infoButton(dialog);
      return;
    default:
      return;
  }
}

}  // namespace kx::ecfmp2550
