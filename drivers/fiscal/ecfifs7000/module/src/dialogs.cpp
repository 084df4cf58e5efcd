// The driver's dialogs: configuration (1) and about (7); the buttons of the
// information list (5), the printer clock (10), the non-fiscal receipts (11)
// and the payment mapping (12) are the family's.
#include <iterator>

#include "kx/ecfifs7000/shared_dialogs.h"
#include "kx/fiscal/dialogs.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

using namespace kx::platform;

// Each row gives id, kind, text, x, y, width, height and flags. The ids tie the rows to
// configInit, configReadBack and configCommand, so a changed id must change there too. An
// ampersand marks the access key.
constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 7, 66, 14, kCtlTabStop},
    {102, ControlKind::kButton, "Memória &Fiscal...", 8, 28, 76, 14, kCtlTabStop},
    {106, ControlKind::kButton, "&Informações...", 90, 28, 72, 14, kCtlTabStop},
    {104, ControlKind::kButton, "&Hora...", 168, 28, 60, 14, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 50, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 8, 62, 110, 10, kCtlTabStop},
    {105, ControlKind::kCheckBox, "Usa Impressora de C&heque", 8, 74, 110, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "&Testar Fim de Papel", 8, 86, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Código de &Barras no Cupom", 124, 50, 116, 10, kCtlTabStop},
    {114, ControlKind::kCheckBox, "&Não Utilizar Desconto Item", 124, 62, 116, 10, kCtlTabStop},
    {117, ControlKind::kCheckBox, "Gerar &Trace", 124, 74, 116, 10, kCtlTabStop},
    {118, ControlKind::kStatic, "TimeOut R&X:", 124, 88, 44, 8, 0},
    {111, ControlKind::kEdit, nullptr, 170, 86, 30, 12, kCtlNumber | kCtlTabStop},
    {108, ControlKind::kCheckBox, "Tratar Modelo &9002", 8, 102, 110, 10, kCtlTabStop},
    {116, ControlKind::kCheckBox, "Versão 1.A (Intermediária)", 8, 114, 110, 10, kCtlTabStop},
    {115, ControlKind::kCheckBox, "Versão IFS-9000 1.0", 8, 126, 110, 10, kCtlTabStop},
    {208, ControlKind::kButton, "&Comprovantes...", 124, 102, 100, 14, kCtlTabStop},
    {113, ControlKind::kButton, "&Modalidades de Pagamento...", 124, 120, 100, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 20, 144, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 90, 144, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 160, 144, 50, 14, kCtlTabStop},
};
// The count comes from std::size, so a row added to the table is included without further change;
// the size of 240 by 166 has to be adjusted by hand.
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração da Impressora Fiscal IFS-7000/9000 V 1.00",
    240,
    166,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressoras Fiscais Sweda", 10, 10, 200, 8, 0},
    {101, ControlKind::kStatic, "IFS-7000 e IFS-9000", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

// Used by the information button (106), which passes this template to the family's dialog code.
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da IFS7000", 250, 180, kInfoControls, std::size(kInfoControls)};

// The three model check boxes: checking one clears the other two.
constexpr std::int32_t kModelBoxes[] = {108, 116, 115};

}  // namespace

const DialogTemplate& Sweda::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Sweda::aboutTemplate() const { return kAboutTemplate; }

// Mirrors configReadBack: a setting needs its line in both, or the dialog would show a wrong state
// or lose the user's choice.
void Sweda::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(112, invertida_);
  dialog.setChecked(105, cheque_);
  dialog.setChecked(103, testarPapel_);
  dialog.setChecked(107, vendeEan_);
  dialog.setChecked(114, semDesconto_);
  dialog.setChecked(117, traceOn());
  dialog.setChecked(108, modelo9002_);
  dialog.setChecked(116, modeloV1A_);
  dialog.setChecked(115, modelo9000_);
  // The setting is in milliseconds and the field in whole seconds, so 5000 shows as 5 and a
  // fraction is not shown.
  dialog.setText(111, std::to_string(settings_.timeOutRx / 1000).c_str());
}

// Copies the controls into the members without a check of its own on the boxes. The three model
// flags can all be false, since no model box has to be checked.
void Sweda::configReadBack(DialogWindow& dialog) {
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(105);
  testarPapel_ = dialog.isChecked(103);
  vendeEan_ = dialog.isChecked(107);
  semDesconto_ = dialog.isChecked(114);
  setTraceOn(dialog.isChecked(117));
  // Tracing is held twice, as the running state and in settings_; taking it from traceOn() keeps
  // the two equal.
  settings_.trace = traceOn();
  modelo9002_ = dialog.isChecked(108);
  modeloV1A_ = dialog.isChecked(116);
  modelo9000_ = dialog.isChecked(115);
  // When no number can be read, or it is 0, the old time-out stays. An entry of 5 is stored as
  // 5000.
  if (const auto seconds = NumberIn(dialog, 111, 3600); seconds && *seconds != 0)
    settings_.timeOutRx = static_cast<std::uint32_t>(*seconds) * 1000;
}

// Acts on clicks only. Ordinary check boxes need no case, because configReadBack collects them;
// the buttons open the family's dialogs, and the model boxes need attention at once.
void Sweda::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 108:
    case 116:
    case 115:
      // Only a box that has become checked clears the others: with 108 set, checking 116 clears
      // 108 and 115. Unchecking a box leaves the other two alone, so all three may end up clear.
      if (dialog.isChecked(id)) {
        for (const std::int32_t other : kModelBoxes) {
          if (other != id) dialog.setChecked(other, false);
        }
      }
      return;
    case 109:
      PortSearchButton(*this, dialog, description().lastSearchPort);
      return;
    case 102:
      MemoryReadingButton(*this, dialog);
      return;
    case 106:
      InfoButton(*this, dialog, kInfoTemplate);
      return;
    case 104:
      ClockButton(*this, dialog);
      return;
    // The braces limit the scope of receipts; without them the later case labels would jump past
    // its initialization, which C++ does not allow.
    case 208: {
      ReceiptChoice receipts{tipoVinculado_, tituloVinculado_, modalidadeVinculado_};
      ReceiptsButton(dialog, receipts);
      // The choice was edited in a local copy and goes back to the members here, as soon as the
      // button's dialog returns, so configReadBack has no part in it.
      tipoVinculado_ = receipts.kind;
      tituloVinculado_ = receipts.title;
      modalidadeVinculado_ = receipts.modality;
      return;
    }
    case 113:
      PaymentMapButton(dialog, paymentMap_);
      return;
    // Ids without a case, such as OK (1), Cancelar (2) and Sobre (901), do nothing here.
    default:
      return;
  }
}

}  // namespace kx::ecfifs7000
