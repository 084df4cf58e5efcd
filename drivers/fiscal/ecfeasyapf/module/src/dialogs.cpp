// The driver's dialogs: configuration (1) and about (7); the buttons of the
// information list (5), the printer clock (10) and the memory reading (8)
// are the family's.
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "kx/ecfifs7000/shared_dialogs.h"
#include "kx/fiscal/dialogs.h"
#include "quattro_driver.h"

namespace kx::ecfeasyapf {
namespace {

using namespace kx::platform;
using ecfifs7000::kInfoList;

// The first number of each row is the id by which configInit, configReadBack and configCommand
// find the control, so an id changed here has to change there too. The four numbers after the
// caption are position and size: the bottom buttons start at 110 and are 14 high, ending at 124
// within the dialog's height of 132.
constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 7, 66, 14, kCtlTabStop},
    {102, ControlKind::kButton, "&Memória Fiscal...", 8, 28, 76, 14, kCtlTabStop},
    {106, ControlKind::kButton, "&Informações...", 90, 28, 72, 14, kCtlTabStop},
    {104, ControlKind::kButton, "&Hora...", 168, 28, 60, 14, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 50, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 8, 62, 110, 10, kCtlTabStop},
    {105, ControlKind::kCheckBox, "Usa Impressora de C&heque", 8, 74, 110, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "&Testar Fim de Papel", 8, 86, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Código de &Barras no Cupom", 124, 50, 116, 10, kCtlTabStop},
    {108, ControlKind::kCheckBox, "&Descrição Detalhada", 124, 62, 116, 10, kCtlTabStop},
    {113, ControlKind::kCheckBox, "&Usar Peso na Descrição", 124, 74, 116, 10, kCtlTabStop},
    {118, ControlKind::kStatic, "TimeOut R&X:", 124, 88, 44, 8, 0},
    {111, ControlKind::kEdit, nullptr, 170, 86, 30, 12, kCtlNumber | kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 20, 110, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 90, 110, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 160, 110, 50, 14, kCtlTabStop},
};
// std::size keeps the control count right when rows are added to or removed from the table.
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração da Impressora Fiscal Quattro Easy APF V. 1.03/2.00",
    240,
    132,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal", 10, 10, 200, 8, 0},
    {101, ControlKind::kStatic, "Quattro Easy APF", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

// The list takes its id from the shared kInfoList, because the shared information code fills this
// dialog and not the driver itself.
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da IFS7000", 250, 180, kInfoControls, std::size(kInfoControls)};

}  // namespace

// Returning a reference is fine because the templates are constants that live as long as the
// program.
const DialogTemplate& Quattro::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Quattro::aboutTemplate() const { return kAboutTemplate; }

// Copies the driver's settings into the controls; configReadBack is its mirror and must cover the
// same ids, or a change made in the dialog would be lost.
void Quattro::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(112, invertida_);
  dialog.setChecked(105, cheque_);
  dialog.setChecked(103, testarPapel_);
  dialog.setChecked(107, vendeEan_);
  dialog.setChecked(108, descricaoDetalhada_);
  dialog.setChecked(113, usaPesoDescricao_);
  // Shown in whole seconds, so 5000 ms appears as 5. Anything below 1000 ms appears as 0, which
  // configReadBack ignores.
  dialog.setText(111, std::to_string(settings_.timeOutRx / 1000).c_str());
}

void Quattro::configReadBack(DialogWindow& dialog) {
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(105);
  testarPapel_ = dialog.isChecked(103);
  vendeEan_ = dialog.isChecked(107);
  descricaoDetalhada_ = dialog.isChecked(108);
  usaPesoDescricao_ = dialog.isChecked(113);
  // An unusable number or a zero leaves the old time-out in place; 7 is stored as 7000 ms. Even
  // 9999 s is only 9999000 ms, well within 32 bits.
  if (const auto seconds = ecfifs7000::NumberIn(dialog, 111, 9999); seconds && *seconds != 0)
    settings_.timeOutRx = static_cast<std::uint32_t>(*seconds) * 1000;
}

// Adds four lines to the information list, in table order, each read from the printer through
// protocol_ by its text number.
void Quattro::moreInfo(const ecfifs7000::InfoLine& line) {
  const struct {
    const char* label;
    unsigned text;
  } texts[] = {{"N.Série:", 3}, {"Versão:", 4}, {"Comprovante:", 6}, {"COO:", 9}};
  // A text that cannot be read gives an empty value, so its label still appears and the remaining
  // lines are still read.
  for (const auto& t : texts) line(t.label, ecfifs7000::ReadText(protocol_, t.text).value_or(""));
}

// Handles the four buttons that open a further function; the check boxes need nothing here, as
// configReadBack collects their state.
void Quattro::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  // Controls can report other events under the same ids, and only a click may start an action.
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109:
      // The search range comes from the driver's description, so the limit is kept in one place.
      ecfifs7000::PortSearchButton(*this, dialog, description().lastSearchPort);
      return;
    case 102:
      ecfifs7000::MemoryReadingButton(*this, dialog);
      return;
    case 106:
      // Passes this driver's own template to the shared code, which is why kInfoTemplate has no
      // accessor like the other two.
      ecfifs7000::InfoButton(*this, dialog, kInfoTemplate);
      return;
    case 104:
      ecfifs7000::ClockButton(*this, dialog);
      return;
    default:
      return;
  }
}

}  // namespace kx::ecfeasyapf
