// The driver's dialogs: configuration (1) and about (7); the receipts
// dialog (11) is the frame's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dataregis_driver.h"
#include "kx/fiscal/dialogs.h"

namespace kx::ecf375ep {
namespace {

using namespace kx::platform;

constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {103, ControlKind::kButton, "&Procurar...", 100, 7, 70, 14, kCtlTabStop},
    {105, ControlKind::kCheckBox, "Imprime &Cheque", 8, 28, 110, 10, kCtlGroup | kCtlTabStop},
    {106, ControlKind::kCheckBox, "&Descrição com EAN", 8, 40, 110, 10, kCtlTabStop},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 52, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Sinal &Invertido da Gaveta", 18, 64, 110, 10, kCtlTabStop},
    {111, ControlKind::kCheckBox, "&Não Cancelar item de Peso", 8, 76, 120, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "Gerar &Trace", 8, 88, 110, 10, kCtlTabStop},
    {109, ControlKind::kStatic, "Tempo de Espera Entre Comandos", 8, 104, 120, 8, 0},
    {104, ControlKind::kEdit, nullptr, 132, 102, 30, 12, kCtlNumber | kCtlTabStop},
    {108, ControlKind::kButton, "C&omprovantes...", 8, 122, 70, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 20, 144, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 76, 144, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 132, 144, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração Impressora Fiscal Dataregis 300-EP 1.05, 375-EP 2.05 e DT-4000 5.05",
    200,
    166,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressoras Fiscais Dataregis", 10, 10, 200, 8,
     0},
    {101, ControlKind::kStatic, "300-EP, 375-EP e DT-4000", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

constexpr std::int32_t kSearchButton = 103;
constexpr std::int32_t kLastSearchPort = 7;
constexpr const char* kAttention = "Atenção";

}  // namespace

// Every port from COM1 to COM7 with the whole opening and a status read;
// the first that answers is kept.
void Dataregis::searchPort(DialogWindow& d) {
  settingsFromDialog(d);
  const std::string before = portSettings();
  const std::size_t colon = before.find(':');
  const std::string rest = colon == std::string::npos ? std::string() : before.substr(colon);
  d.setBusy(true);
  for (int com = 1; com <= kLastSearchPort; ++com) {
    setPortSettings("COM" + std::to_string(com) + rest);
    const bool found =
        openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0 && protocol_.readStatus(true);
    closePort();
    if (found) {
      d.setBusy(false);
      fiscal::FillPortCombo(d, fiscal::kPortCombo, portSettings());
      char text[64];
      std::snprintf(text, sizeof text, "Impressora Encontrada na COM%d: !", com);
      d.messageBox(text, kAttention, kMbOk | kMbIconInformation);
      return;
    }
  }
  d.setBusy(false);
  setPortSettings(before);
  d.messageBox(
      "Impressora Não Encontrada. Verifique se o Equipamento EstaLigado e Conectado Corretamente",
      kAttention, kMbOk | kMbIconWarning);
}

const DialogTemplate& Dataregis::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Dataregis::aboutTemplate() const { return kAboutTemplate; }

void Dataregis::configInit(DialogWindow& d) {
  d.setChecked(105, cheque_);
  d.setChecked(106, usaEan_);
  d.setChecked(110, gaveta_);
  d.setChecked(107, settings_.gavetaInvertida);
  d.enable(107, gaveta_);
  d.setChecked(111, naoCancelarFracao_);
  d.setChecked(112, traceOn());
  d.setText(104, std::to_string(settings_.timeOut).c_str());
}

void Dataregis::configReadBack(DialogWindow& d) {
  cheque_ = d.isChecked(105);
  usaEan_ = d.isChecked(106);
  gaveta_ = d.isChecked(110);
  settings_.gavetaInvertida = d.isChecked(107);
  naoCancelarFracao_ = d.isChecked(111);
  setTraceOn(d.isChecked(112));
  settings_.trace = traceOn();
  // A pause of 0 or a text that is no number keeps the one before.
  const long timeOut = std::strtol(d.text(104).c_str(), nullptr, 10);
  if (timeOut > 0) settings_.timeOut = static_cast<std::uint32_t>(timeOut);
}

void Dataregis::configCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) {
  switch (id) {
    case kSearchButton:
      if (notification == kNotifyClicked) searchPort(d);
      return;
    case 110:
      d.enable(107, d.isChecked(110));
      return;
    case 108: {
      fiscal::ReceiptSettings receipts;
      receipts.kind = tipoVinculado_;
      receipts.title = tituloVinculado_;
      receipts.modality = modalidadeVinculado_;
      fiscal::ReceiptsDlgProc dialog(receipts);
      if (d.runChild(fiscal::kReceiptsTemplate, dialog) == 1) {
        tipoVinculado_ = static_cast<std::uint16_t>(receipts.kind);
        tituloVinculado_ = static_cast<std::uint16_t>(receipts.title);
        modalidadeVinculado_ = static_cast<std::uint16_t>(receipts.modality);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecf375ep
