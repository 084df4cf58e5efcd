// The driver's dialogs: configuration (1), about (7), information (5),
// the printer clock (10), the non-fiscal receipts (11) and the payment
// mapping (12).
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "kx/ecfifs7000/shared_routines.h"
#include "kx/fiscal/dialogs.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

using namespace kx::platform;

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

constexpr std::int32_t kInfoList = 106;
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da IFS7000", 250, 180, kInfoControls, std::size(kInfoControls)};

// The three model check boxes: checking one clears the other two.
constexpr std::int32_t kModelBoxes[] = {108, 116, 115};

// Dialog 12: the check box, then 27 rows of modality, subtype and the
// printer's payment code.
constexpr std::int32_t kMappingRows = 27;
constexpr std::int32_t kUseMapping = 1119;

struct MappingControls {
  DialogControl controls[kMappingRows * 3 + 4];
  constexpr MappingControls() : controls{} {
    controls[0] = {kUseMapping, ControlKind::kCheckBox, "&Utilizar Mapeamento", 8, 6, 120, 10,
                   kCtlTabStop};
    controls[1] = {1200,
                   ControlKind::kStatic,
                   "Defina quais as Modalidades de Pagamento de Impressora devem ser utilizadas em "
                   "função das Modalidades/Subtipos de pagamentos configuradas no Sistema "
                   "Korvanix.",
                   8,
                   18,
                   254,
                   24,
                   0};
    for (std::int32_t r = 0; r < kMappingRows; ++r) {
      const auto y = static_cast<std::int16_t>(46 + (r % 14) * 14);
      const auto x = static_cast<std::int16_t>(r < 14 ? 8 : 136);
      for (std::int32_t k = 0; k < 3; ++k) {
        controls[2 + r * 3 + k] = {101 + 3 * r + k,
                                   ControlKind::kEdit,
                                   nullptr,
                                   static_cast<std::int16_t>(x + k * 40),
                                   y,
                                   36,
                                   12,
                                   kCtlNumber | kCtlTabStop};
      }
    }
    controls[2 + kMappingRows * 3] = {1,  ControlKind::kDefaultButton, "OK", 70, 246, 50,
                                      14, kCtlGroup | kCtlTabStop};
    controls[3 + kMappingRows * 3] = {2,  ControlKind::kButton, "Cancelar", 130, 246, 50,
                                      14, kCtlTabStop};
  }
};
constexpr MappingControls kMappingControls;
constexpr DialogTemplate kMappingTemplate = {12,
                                             "Mapeamento das Modalidades de Pagamento",
                                             270,
                                             266,
                                             kMappingControls.controls,
                                             std::size(kMappingControls.controls)};

// A number from 0 to `max` typed in `id`, or nothing.
std::optional<std::int32_t> NumberIn(DialogWindow& dialog, std::int32_t id, std::int32_t max) {
  const std::string text = dialog.text(id);
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::int32_t n = std::atoi(text.c_str());
  if (n > max) return std::nullopt;
  return n;
}

class PaymentMapDlgProc final : public DialogHandler {
 public:
  PaymentMapDlgProc(bool& use, std::array<std::int32_t, kMappingEntries>& map,
                    std::array<std::int32_t, kMappingEntries>& codes)
      : use_(use), map_(map), codes_(codes) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setChecked(kUseMapping, use_);
    for (std::int32_t r = 0; r < kMappingRows; ++r) {
      const auto i = static_cast<std::size_t>(r);
      dialog.setText(101 + 3 * r, std::to_string((map_[i] >> 8) & 0xFF).c_str());
      dialog.setText(102 + 3 * r, std::to_string(map_[i] & 0xFF).c_str());
      dialog.setText(103 + 3 * r, std::to_string(codes_[i]).c_str());
    }
    dialog.postCommand(kUseMapping);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kUseMapping) {
      dialog.enableRange(101, 100 + 3 * kMappingRows, dialog.isChecked(kUseMapping));
    } else if (id == kIdCancel) {
      dialog.end(0);
    } else if (id == kIdOk) {
      // A row with an entry that is not a number in range keeps what it had.
      for (std::int32_t r = 0; r < kMappingRows; ++r) {
        const auto modality = NumberIn(dialog, 101 + 3 * r, 255);
        const auto sub = NumberIn(dialog, 102 + 3 * r, 255);
        const auto code = NumberIn(dialog, 103 + 3 * r, 99);
        if (!modality || !sub || !code) continue;
        const auto i = static_cast<std::size_t>(r);
        map_[i] = *modality * 256 + *sub;
        codes_[i] = *code;
      }
      use_ = dialog.isChecked(kUseMapping);
      dialog.end(1);
    }
  }

 private:
  bool& use_;
  std::array<std::int32_t, kMappingEntries>& map_;
  std::array<std::int32_t, kMappingEntries>& codes_;
};

}  // namespace

const DialogTemplate& Sweda::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Sweda::aboutTemplate() const { return kAboutTemplate; }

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
  dialog.setText(111, std::to_string(settings_.timeOutRx / 1000).c_str());
}

void Sweda::configReadBack(DialogWindow& dialog) {
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(105);
  testarPapel_ = dialog.isChecked(103);
  vendeEan_ = dialog.isChecked(107);
  semDesconto_ = dialog.isChecked(114);
  setTraceOn(dialog.isChecked(117));
  settings_.trace = traceOn();
  modelo9002_ = dialog.isChecked(108);
  modeloV1A_ = dialog.isChecked(116);
  modelo9000_ = dialog.isChecked(115);
  if (const auto seconds = NumberIn(dialog, 111, 3600); seconds && *seconds != 0)
    settings_.timeOutRx = static_cast<std::uint32_t>(*seconds) * 1000;
}

bool Sweda::fillInfo(DialogWindow& dialog) {
  protocol_.invalidateCache();
  if (!layer_.readRegisters(false)) {
    ResultBox(dialog, DRVRET_ERRO);
    return false;
  }
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  line("Modelo:", std::string(1, layer_.registers().model));
  const std::string fiscalDate = layer_.registers().fiscalDate;
  if (layer_.fullStatus()) {
    const Protocol& p = protocol_;
    line("Data:", p.text(46, 6));
    line("Hora:", p.text(52, 4));
    line("Caixa:", p.text(92, 3));
    line("H.Verão:", p.at(56) == 'S' ? "Sim" : "Não");
    if (p.at(45) == '@') line("Erro:", p.text(57, 35));
    const char reduction = p.at(20);
    line("Estado:", reduction == 'S'   ? "Redução Efetuada"
                    : reduction == 'N' ? "Redução Não Efetuada"
                                       : "Redução Obrigatória");
    line("Modo:", p.text(10, 8));
  }
  line("Data Fiscal:", fiscalDate);
  if (layer_.readTaxRates()) {
    line("Alíquotas:", "");
    bool any = false;
    for (std::size_t i = 0; i < CommandLayer::kTaxSlots; ++i) {
      const TaxSlot& slot = layer_.taxSlot(i);
      if (slot.percent == 0) continue;
      any = true;
      char value[16];
      std::snprintf(value, sizeof value, "%02u,%02u", slot.percent / 100 % 100, slot.percent % 100);
      line(slot.code.c_str(), value);
    }
    if (!any) line("", "Nenhuma Alíquota Configurada");
  }
  return true;
}

void Sweda::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 108:
    case 116:
    case 115:
      if (dialog.isChecked(id)) {
        for (const std::int32_t other : kModelBoxes) {
          if (other != id) dialog.setChecked(other, false);
        }
      }
      return;
    case 102:
      fiscal::MemoryReadingButton(
          *this, dialog, memoryDates_,
          [this](const char* start, const char* end) { return LeituraMF(start, end); });
      return;
    case 106:
      fiscal::InfoButton(*this, dialog, kInfoTemplate,
                         [this](DialogWindow& info) { return fillInfo(info); });
      return;
    case 104: {
      LayoutClock clockPrinter(protocol_, layer_);
      fiscal::ClockButton(*this, dialog, clockPrinter);
      return;
    }
    case 208: {
      fiscal::ReceiptSettings receipts;
      receipts.kind = tipoVinculado_;
      receipts.title = tituloVinculado_;
      receipts.modality = modalidadeVinculado_;
      fiscal::ReceiptsDlgProc proc(receipts);
      if (dialog.runChild(fiscal::kReceiptsTemplate, proc) == 1) {
        tipoVinculado_ = static_cast<std::uint16_t>(receipts.kind);
        tituloVinculado_ = static_cast<std::uint16_t>(receipts.title);
        modalidadeVinculado_ = static_cast<std::uint16_t>(receipts.modality);
      }
      return;
    }
    case 113: {
      PaymentMapDlgProc mapping(mapeiaModalidade_, mapeamento_, mapeamentoSweda_);
      dialog.runChild(kMappingTemplate, mapping);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecfifs7000
