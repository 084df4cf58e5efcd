// The configuration dialog (1) and the about box (7), both by model, and
// the payment mapping (12).
#include <array>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "elgin_driver.h"
#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/mapping_dialog.h"

namespace kx::ecfelgin2 {
namespace {

using namespace kx::platform;

enum : std::int32_t {
  kCtlCheque = 102,
  kCtlCut = 103,
  kCtlEan = 107,
  kCtlDrawer = 110,
  kCtlTimeOut = 111,
  kCtlInverted = 112,
  kCtlMapping = 113,
  kCtlNoDiscount = 114,
  kCtlSearch = 109,
  kCtlFeed = 212,
  kCtlTrace = 401,
};

constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 100, 7, 70, 14, kCtlTabStop},
    {kCtlDrawer, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 28, 120, 10, kCtlTabStop},
    {kCtlInverted, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 8, 40, 120, 10, kCtlTabStop},
    {kCtlEan, ControlKind::kCheckBox, "Código de &Barras no Cupom", 8, 52, 120, 10, kCtlTabStop},
    {kCtlNoDiscount, ControlKind::kCheckBox, "&Não Utilizar Desconto Item", 8, 64, 120, 10,
     kCtlTabStop},
    {kCtlCheque, ControlKind::kCheckBox, "Imprimir C&heque", 8, 76, 120, 10, kCtlTabStop},
    {kCtlTrace, ControlKind::kCheckBox, "&Gerar Trace", 8, 88, 120, 10, kCtlTabStop},
    {kCtlCut, ControlKind::kCheckBox, "Cortar Papel ", 8, 100, 120, 10, kCtlTabStop},
    {200, ControlKind::kStatic, "TimeOut R&X em segundos:", 8, 116, 100, 8, 0},
    {kCtlTimeOut, ControlKind::kEdit, nullptr, 120, 114, 30, 12, kCtlNumber | kCtlTabStop},
    {201, ControlKind::kStatic, "&Pontos (Dots)  entre cupons:", 8, 132, 110, 8, 0},
    {kCtlFeed, ControlKind::kEdit, nullptr, 120, 130, 30, 12, kCtlNumber | kCtlTabStop},
    {kCtlMapping, ControlKind::kButton, "&Modalidades de Pagamento...", 8, 148, 110, 14,
     kCtlTabStop},
    {115, ControlKind::kCheckBox, "", 130, 100, 60, 10, kCtlHidden},
    {206, ControlKind::kButton, "", 130, 148, 60, 14, kCtlHidden},
    {1, ControlKind::kDefaultButton, "Ok", 20, 170, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 76, 170, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 132, 170, 50, 14, kCtlTabStop},
};

#define KX_ELGIN_CONFIG(title) \
  DialogTemplate { 1, title, 200, 192, kConfigControls, std::size(kConfigControls) }
constexpr DialogTemplate kConfigTemplates[] = {
    KX_ELGIN_CONFIG("Configuração da Impressora Fiscal Urano Logger II"),
    KX_ELGIN_CONFIG("Configuração TERMOPRINTER TPF2001"),
    KX_ELGIN_CONFIG("Configuração ELGIN MFD FIT"),
    KX_ELGIN_CONFIG("Configuração DATAREGIS MFD Quick"),
};
#undef KX_ELGIN_CONFIG

#define KX_ELGIN_ABOUT(name)                                          \
  {100, ControlKind::kStatic, "ecfelgin2", 10, 10, 200, 8, 0},        \
      {101, ControlKind::kStatic, name, 10, 22, 200, 8, 0}, {         \
    1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop \
  }
constexpr DialogControl kAbout0[] = {KX_ELGIN_ABOUT("Device Driver Impressora Fiscal Logger II")};
constexpr DialogControl kAbout1[] = {
    KX_ELGIN_ABOUT("Device Driver da impressora TERMOPRINTER TPF2001")};
constexpr DialogControl kAbout2[] = {KX_ELGIN_ABOUT("Device Driver da impressora ELGIN MFD FIT")};
constexpr DialogControl kAbout3[] = {
    KX_ELGIN_ABOUT("Device Driver da impressora DATAREGIS MFD Quick")};
#undef KX_ELGIN_ABOUT
constexpr DialogTemplate kAboutTemplates[] = {
    {7, "Sobre o Device Driver", 220, 62, kAbout0, std::size(kAbout0)},
    {7, "Sobre o Device Driver", 220, 62, kAbout1, std::size(kAbout1)},
    {7, "Sobre o Device Driver", 220, 62, kAbout2, std::size(kAbout2)},
    {7, "Sobre o Device Driver", 220, 62, kAbout3, std::size(kAbout3)},
};

// Dialog 12: check box 1119, then 27 rows of modality, subtype and the
// printer's payment method; the profile keeps 30 rows.
constexpr std::int32_t kMappingEditRows = 27;
using fiscal::kUseMapping;
using fiscal::MappingEdit;

constexpr auto kMappingControls = fiscal::MappingControls<kMappingEditRows>(
    {.top = 30, .secondColumn = 140, .buttons = 230, .okLeft = 80, .okText = "Ok"},
    std::array<DialogControl, 6>{{{1200, ControlKind::kStatic, "&Mod.", 8, 20, 36, 8, 0},
                                  {1201, ControlKind::kStatic, "Sub.", 48, 20, 36, 8, 0},
                                  {1202, ControlKind::kStatic, "Logger", 88, 20, 36, 8, 0},
                                  {1203, ControlKind::kStatic, "&Mod.", 140, 20, 36, 8, 0},
                                  {1204, ControlKind::kStatic, "Sub.", 180, 20, 36, 8, 0},
                                  {1205, ControlKind::kStatic, "Logger", 220, 20, 36, 8, 0}}});
constexpr DialogTemplate kMappingTemplate = fiscal::MappingTemplate(kMappingControls, 272, 250);

// A number edit as a byte of the mapping: blank is 0, and what does not
// fit in a byte is cut to it so it cannot spill into the modality.
std::int32_t ByteIn(DialogWindow& dialog, std::int32_t id) {
  const long value = std::strtol(dialog.text(id).c_str(), nullptr, 10);
  if (value < 0) return 0;
  return value > 255 ? 255 : static_cast<std::int32_t>(value);
}

class MappingDlgProc final : public DialogHandler {
 public:
  MappingDlgProc(bool& use, std::vector<std::int32_t>& rows, std::vector<std::int32_t>& methods)
      : use_(use), rows_(rows), methods_(methods) {}

  void onInit(DialogWindow& dialog) override {
    dialog.setChecked(kUseMapping, use_);
    for (std::int32_t r = 0; r < kMappingEditRows; ++r) {
      const auto i = static_cast<std::size_t>(r);
      const std::int32_t row = i < rows_.size() ? rows_[i] : 0;
      const std::int32_t method = i < methods_.size() ? methods_[i] : 0;
      fiscal::ShowMappingRow(dialog, r, (row >> 8) & 0xFF, row & 0xFF, method);
    }
    dialog.postCommand(kUseMapping);
  }

  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kUseMapping) {
      fiscal::EnableMappingGrid(dialog, kMappingEditRows, dialog.isChecked(kUseMapping));
    } else if (id == kIdCancel) {
      dialog.end(0);
    } else if (id == kIdOk) {
      rows_.assign(kMappingRows, 0);
      methods_.assign(kMappingRows, 0);
      for (std::int32_t r = 0; r < kMappingEditRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        rows_[i] = ByteIn(dialog, MappingEdit(r, 0)) * 256 + ByteIn(dialog, MappingEdit(r, 1));
        methods_[i] = static_cast<std::int32_t>(
            std::strtol(dialog.text(MappingEdit(r, 2)).c_str(), nullptr, 10));
      }
      use_ = dialog.isChecked(kUseMapping);
      dialog.end(1);
    }
  }

 private:
  bool& use_;
  std::vector<std::int32_t>& rows_;
  std::vector<std::int32_t>& methods_;
};

}  // namespace

const DialogTemplate& Elgin2::configTemplate() const {
  return kConfigTemplates[static_cast<int>(model_)];
}
const DialogTemplate& Elgin2::aboutTemplate() const {
  return kAboutTemplates[static_cast<int>(model_)];
}

void Elgin2::configInit(DialogWindow& d) {
  d.setChecked(kCtlDrawer, gaveta_);
  d.setChecked(kCtlInverted, invertida_);
  d.setChecked(kCtlEan, vendeEan_);
  d.setChecked(kCtlNoDiscount, semDesconto_);
  d.setChecked(kCtlCheque, cheque_);
  d.setChecked(kCtlTrace, traceOn());
  d.setChecked(kCtlCut, cortarPapel_);
  d.setText(kCtlTimeOut, std::to_string(timeOutRx_ / 1000).c_str());
  d.setText(kCtlFeed, std::to_string(linhasEntreCupons_).c_str());
}

void Elgin2::configReadBack(DialogWindow& d) {
  gaveta_ = d.isChecked(kCtlDrawer);
  invertida_ = d.isChecked(kCtlInverted);
  vendeEan_ = d.isChecked(kCtlEan);
  semDesconto_ = d.isChecked(kCtlNoDiscount);
  cheque_ = d.isChecked(kCtlCheque);
  setTraceOn(d.isChecked(kCtlTrace));
  cortarPapel_ = d.isChecked(kCtlCut);
  const long seconds = std::strtol(d.text(kCtlTimeOut).c_str(), nullptr, 10);
  if (seconds > 0) timeOutRx_ = static_cast<std::uint32_t>(seconds) * 1000;
  linhasEntreCupons_ =
      static_cast<std::uint32_t>(std::strtoul(d.text(kCtlFeed).c_str(), nullptr, 10));
  const std::string settings = portSettings();
  const std::string port = settings.substr(0, settings.find(':'));
  setPortSettings(port + (model_ == Model::kTermoprinter ? ":9600,N,8,1" : ":115200,E,8,1"));
}

void Elgin2::configCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  if (id == kCtlSearch) {
    settingsFromDialog(d);
    if (searchPrinter(d)) fiscal::FillPortCombo(d, fiscal::kPortCombo, portSettings());
  } else if (id == kCtlMapping) {
    MappingDlgProc mapping(mapeia_, mapeamento_, mapeamentoLogger_);
    d.runChild(kMappingTemplate, mapping);
  }
}

}  // namespace kx::ecfelgin2
