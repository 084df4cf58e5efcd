// The driver's dialogs: configuration (1) and about (7).
#include <iterator>

#include "fs345_driver.h"
#include "kx/fiscal/dialogs.h"

namespace kx::ecffs345 {
namespace {

using namespace kx::platform;

constexpr DialogControl kConfigControls[] = {
    {300, ControlKind::kGroupBox, nullptr, 8, 4, 238, 22, 0},
    {301, ControlKind::kStatic, "A Impressora deve estar configurada com velocidade de 9600.", 14,
     12, 226, 8, 0},
    {100, ControlKind::kStatic, "P&orta:", 8, 34, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 32, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 31, 60, 14, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta", 8, 52, 100, 10, kCtlGroup | kCtlTabStop},
    {112, ControlKind::kCheckBox, "&Invertida", 18, 63, 100, 10, kCtlTabStop},
    {105, ControlKind::kCheckBox, "&Cheque", 8, 76, 100, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Vende &EAN", 8, 87, 100, 10, kCtlTabStop},
    {114, ControlKind::kCheckBox, "&Gerar Trace", 8, 98, 100, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "&Testar Fim de Papel", 120, 52, 100, 10, kCtlHidden},
    {115, ControlKind::kStatic, "TimeOut R&X:", 120, 66, 50, 8, kCtlHidden},
    {111, ControlKind::kEdit, nullptr, 174, 64, 30, 12, kCtlHidden},
    {102, ControlKind::kButton, "&Memória Fiscal...", 8, 116, 70, 14, kCtlTabStop},
    {106, ControlKind::kButton, "&Informações...", 82, 116, 62, 14, kCtlTabStop},
    {104, ControlKind::kButton, "&Hora...", 148, 116, 40, 14, kCtlTabStop},
    {208, ControlKind::kButton, "&Comprovantes...", 192, 116, 62, 14, kCtlTabStop},
    {113, ControlKind::kButton, "&Formas Pgto...", 120, 80, 62, 14, kCtlHidden | kCtlDisabled},
    {1, ControlKind::kDefaultButton, "OK", 60, 140, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 116, 140, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 172, 140, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {1,
                                            "Configuração da Impressora Fiscal DARUMA FS-345",
                                            262,
                                            162,
                                            kConfigControls,
                                            std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal Daruma FS-345", 10, 10, 200,
     8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 28, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           50, kAboutControls,          std::size(kAboutControls)};

}  // namespace

const DialogTemplate& Fs345::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Fs345::aboutTemplate() const { return kAboutTemplate; }

void Fs345::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(112, invertida_);
  dialog.setChecked(105, cheque_);
  dialog.setChecked(107, vendeEan_);
  dialog.setChecked(114, traceOn());
}

void Fs345::configReadBack(DialogWindow& dialog) {
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(105);
  vendeEan_ = dialog.isChecked(107);
  setTraceOn(dialog.isChecked(114));
}

void Fs345::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) {
  if (id == 208) {
    fiscal::ReceiptSettings settings;
    settings.kind = tipoVinculado_;
    // Only "none" and "after a reading X" are this printer's.
    fiscal::ReceiptsDlgProc receipts(settings);
    if (runDialog(fiscal::kReceiptsTemplate, receipts, dialog.handle()) == 1) {
      tipoVinculado_ = static_cast<std::uint16_t>(settings.kind == 0 ? 0 : 1);
    }
  }
}

}  // namespace kx::ecffs345
