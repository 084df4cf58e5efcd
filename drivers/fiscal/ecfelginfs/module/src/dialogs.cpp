// The driver's dialogs: configuration (1), about (7), information (5),
// clock (10) and the payment mapping (12).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "elgin_driver.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/mapping_dialog.h"

namespace kx::ecfelginfs {
namespace {

using namespace kx::platform;

// The ids tie this table to the code below: configInit and configReadBack use check boxes 103,
// 105, 107, 110, 112, 114 and 115, and configCommand answers buttons 102, 104, 106, 109, 113 and
// 208. Changing an id here means changing it there too. The timeout label 116 and its field 111
// are created hidden.
constexpr DialogControl kConfigControls[] = {
    {300, ControlKind::kGroupBox, " ATENÇÃO: ", 8, 4, 246, 30, 0},
    {301, ControlKind::kStatic,
     "Configurar a Impressora com protocolo STX ETX BCC, com 9600, 8 bits, SEM paridade e Modo "
     "ACK/NACK Habilitado.",
     14, 13, 234, 18, 0},
    {302, ControlKind::kGroupBox, " Comunicação ", 8, 38, 246, 30, 0},
    {100, ControlKind::kStatic, "Por&ta:", 14, 51, 24, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 49, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 48, 60, 14, kCtlTabStop},
    {114, ControlKind::kCheckBox, "Testar &DSR/CTS", 162, 50, 86, 10, kCtlTabStop},
    {303, ControlKind::kGroupBox, " Funções Auxiliares ", 8, 72, 246, 28, 0},
    {102, ControlKind::kButton, "&Memória Fiscal...", 14, 82, 72, 14, kCtlTabStop},
    {106, ControlKind::kButton, "&Informações...", 92, 82, 72, 14, kCtlTabStop},
    {104, ControlKind::kButton, "&Hora...", 170, 82, 72, 14, kCtlTabStop},
    {304, ControlKind::kGroupBox, " &Opções ", 8, 104, 246, 86, 0},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 14, 114, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 14, 126, 110, 10, kCtlTabStop},
    {105, ControlKind::kCheckBox, "Usa Impressora de C&heque", 14, 138, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Código de &Barras no Cupom", 130, 114, 118, 10, kCtlTabStop},
    {115, ControlKind::kCheckBox, "&Não apresentar descontos", 130, 126, 118, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "Gerar &Trace", 130, 138, 118, 10, kCtlTabStop},
    {113, ControlKind::kButton, "&Formas Pgto...", 14, 154, 72, 14, kCtlTabStop},
    {208, ControlKind::kButton, "&Comprovantes...", 92, 154, 72, 14, kCtlTabStop},
    {116, ControlKind::kStatic, "TimeOut R&X:", 170, 156, 40, 8, kCtlHidden},
    {111, ControlKind::kEdit, nullptr, 212, 154, 30, 12, kCtlHidden},
    {1, ControlKind::kDefaultButton, "OK", 40, 196, 54, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 104, 196, 54, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 168, 196, 54, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {1,
                                            "Configuração da Impressora Fiscal Mecaf/Elgin",
                                            262,
                                            218,
                                            kConfigControls,
                                            std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic,
     "Device Driver para Impressora Fiscal Mecaf ECF-3001/3001/Elgin IF500/IF400", 10, 10, 280, 8,
     0},
    {101, ControlKind::kStatic, "Versão 1.11", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 125, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 300,
                                           62, kAboutControls,          std::size(kAboutControls)};

using fiscal::kInfoList;
using fiscal::kInfoTemplate;

// Dialog 12: check boxes 1119 and 1120, then 27 rows of modality, subtype
// and the printer's register.
constexpr std::int32_t kMappingRows = 27;
// Must differ from kUseMapping and from the ids MappingEdit gives the grid, since onCommand tells
// controls apart by id alone.
constexpr std::int32_t kInitNames = 1120;
using fiscal::kUseMapping;
using fiscal::MappingEdit;

constexpr auto kMappingControls = fiscal::MappingControls<kMappingRows>(
    {.top = 20, .buttons = 220}, std::array<DialogControl, 1>{{{kInitNames, ControlKind::kCheckBox,
                                                                "&Inicializar Modalidades do ECF",
                                                                130, 6, 130, 10, kCtlTabStop}}});
constexpr DialogTemplate kMappingTemplate = fiscal::MappingTemplate(kMappingControls, 270, 240);

// Gives -1 when the field yields no number, so callers can tell an empty field from a typed 0.
std::int32_t NumberIn(DialogWindow& dialog, std::int32_t id) {
  return fiscal::DigitsIn(dialog, id).value_or(-1);
}

// Edits the driver's mapping in place through references, so the referenced settings must outlive
// the dialog. Nothing is written before OK, and Cancel leaves every setting as it was. The arrays
// hold 30 entries but the grid shows 27, so entries 27 to 29 are neither shown nor changed.
class MappingDlgProc final : public DialogHandler {
 public:
  MappingDlgProc(bool& use, bool& init, std::array<std::int32_t, kMappingEntries>& map,
                 std::array<std::int32_t, kMappingEntries>& pro)
      : use_(use), init_(init), map_(map), pro_(pro) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setChecked(kUseMapping, use_);
    dialog.setChecked(kInitNames, init_);
    for (std::int32_t r = 0; r < kMappingRows; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // One number holds a pair, modality * 256 + subtype: 515 is shown as modality 2 and subtype
      // 3.
      fiscal::ShowMappingRow(dialog, r, map_[i] / 256, map_[i] % 256, pro_[i]);
    }
    // Posting the check box's own command lets the branch in onCommand set the grid's initial
    // enabled state, the same way a click does.
    dialog.postCommand(kUseMapping);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kUseMapping) {
      fiscal::EnableMappingGrid(dialog, kMappingRows, dialog.isChecked(kUseMapping));
    } else if (id == kIdCancel) {
      dialog.end(0);
    } else if (id == kIdOk) {
      for (std::int32_t r = 0; r < kMappingRows; ++r) {
        const std::int32_t reg = NumberIn(dialog, MappingEdit(r, 2));
        // A row whose register is empty or outside 0 to 15 is skipped whole, so its old modality,
        // subtype and register stay together.
        if (reg < 0 || reg > 15) continue;
        const std::int32_t modality = NumberIn(dialog, MappingEdit(r, 0));
        const std::int32_t sub = NumberIn(dialog, MappingEdit(r, 1));
        const auto i = static_cast<std::size_t>(r);
        // Empty fields count as 0. The remainder keeps each part within one byte, so a large
        // subtype cannot spill into the modality: modality 2 with subtype 300 gives 2 * 256 + 44 =
        // 556.
        map_[i] = (modality < 0 ? 0 : modality % 256) * 256 + (sub < 0 ? 0 : sub % 256);
        pro_[i] = reg;
      }
      // The two flags are taken even when rows were skipped.
      use_ = dialog.isChecked(kUseMapping);
      init_ = dialog.isChecked(kInitNames);
      dialog.end(1);
    }
  }

 private:
  bool& use_;
  bool& init_;
  std::array<std::int32_t, kMappingEntries>& map_;
  std::array<std::int32_t, kMappingEntries>& pro_;
};

// The clock dialog on this printer: command 33 and the daylight bit.
class ElginClock final : public fiscal::ClockPrinter {
 public:
  ElginClock(Link& link, Commands& commands) : link_(link), commands_(commands) {}
  // The status is read first because the daylight bit returned at the end comes from it; without a
  // status there is no result at all. A failed clock read is milder: the placeholder time is shown
  // and the daylight state is still returned.
  std::optional<bool> showClock(DialogWindow& dialog) override {
    if (!commands_.readStatus()) return std::nullopt;
    const auto f = commands_.clock(kClockDialogMs);
    char text[16] = "??:??";
    // Elements 3, 4 and 5 are the hour, minute and second; the three before them are not shown.
    if (f) std::snprintf(text, sizeof text, "%02d:%02d:%02d", (*f)[3], (*f)[4], (*f)[5]);
    dialog.setText(fiscal::kClockText, text);
    // The same flag that fillInfo tests with mask 0x40 in the first status byte.
    return commands_.bit(0, 6);
  }
  bool setDaylight(bool on) override {
    return link_.command(kCmdDaylight, on ? "+" : "-", kDaylightMs);
  }

 private:
  Link& link_;
  Commands& commands_;
};

}  // namespace

const DialogTemplate& Elgin::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Elgin::aboutTemplate() const { return kAboutTemplate; }

// Shows the settings in the check boxes; configReadBack is its mirror, so a new option needs a
// line in both.
void Elgin::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(112, invertida_);
  dialog.setChecked(105, cheque_);
  dialog.setChecked(114, verificaDsr_);
  dialog.setChecked(107, vendeEan_);
  dialog.setChecked(115, semDesconto_);
  dialog.setChecked(103, traceOn());
}

// Changes only the driver's fields. The link keeps its own DSR and trace switches, which
// initPrinter sets again at the next opening. A port search also goes through here, by way of
// configBeforeSearch.
void Elgin::configReadBack(DialogWindow& dialog) {
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(105);
  verificaDsr_ = dialog.isChecked(114);
  vendeEan_ = dialog.isChecked(107);
  semDesconto_ = dialog.isChecked(115);
  setTraceOn(dialog.isChecked(103));
}

// The status read doubles as the test that the printer answers; only its failure ends the list
// with an error. Later reads that fail cost just their own lines or values.
bool Elgin::fillInfo(DialogWindow& dialog) {
  if (!commands_.readStatus()) {
    ResultBox(dialog, DRVRET_ERRO);
    return false;
  }
  const auto status = commands_.status();
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  // A register that cannot be read gives an empty value, so its label still appears in the list.
  auto reg = [this](unsigned r) { return commands_.registerText(r).value_or(""); };
  line("Modelo:", reg(kRegModel));
  line("Versão:", reg(kRegFirmware));
  line("N.Serie:", reg(kRegSerial));
  line("Caixa:", reg(kRegCashier));
  line("N.Reduções:", reg(kRegCrz));
  line("N.Reinicio:", reg(kRegRestarts));
  // Six spaces of padding keep the offsets 2 and 4 inside the string when the register comes back
  // short or empty. A value of 010226 is shown as 01/02/26.
  const std::string last = reg(kRegLastReduction) + "      ";
  char text[64];
  std::snprintf(text, sizeof text, "%.2s/%.2s/%.2s", last.c_str(), last.c_str() + 2,
                last.c_str() + 4);
  line("Ult.Reducao:", text);
  if (link_.command(kCmdClock, std::string_view{}, kClockMs)) {
    // The answer text belongs to the command just sent, so it has to be used before another
    // command goes out.
    line("Data/Hora:", link_.answerText());
    line("H.Verão:", (status[0] & 0x40) != 0 ? "ATIVADO" : "Desativado");
  }
  std::snprintf(text, sizeof text, "%02Xh %02Xh %02Xh %02Xh %02Xh", status[0], status[1], status[2],
                status[3], status[4]);
  line("Status:", text);
  // A null pointer means the rates could not be had, and the whole section is left out.
  if (const auto* rates = commands_.rates()) {
    line("Aliquotas Configuradas:", "");
    for (std::size_t i = 0; i < kRateSlots; ++i) {
      const std::uint32_t r = (*rates)[i];
      // Slots holding zero are not listed, but the label keeps the slot's own number, so the
      // numbering can have gaps.
      if (r == 0) continue;
      char label[16];
      std::snprintf(label, sizeof label, " T%02u:", static_cast<unsigned>(i));
      // Rates are in hundredths of a percent: 1850 gives 18 and 50, shown as 18.50%. Slot 0 is
      // marked as the ISS rate.
      std::snprintf(text, sizeof text, "%02u.%02u%%%s", static_cast<unsigned>(r / 100 % 100),
                    static_cast<unsigned>(r % 100), i == 0 ? " (ISS)" : "");
      line(label, text);
    }
  }
  return true;
}

void Elgin::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  // Other notifications from the same controls must not start a printer action.
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109:
      if (dialog.messageBox(
              "Antes de Iniciar a Procura, certifique-se que a impressora está configurada com "
              "9600,8,N,1, Protocolo: STX,ETX,BCC e ACK/NACK Habilitado. Maiores informações no "
              "manual do equipamento",
              "Atenção", kMbOkCancel | kMbIconWarning) != kIdOk) {
        return;
      }
      // Takes over what the user has entered so far, so the search starts from the dialog's state
      // and not from the older settings.
      settingsFromDialog(dialog);
      if (daruma::PortSearch(*this, dialog, [] { return false; })) {
        // The combo is filled again only after a successful search, to show the port it found.
        fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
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
      // A local adapter is enough, since it is used only during the ClockButton call.
      ElginClock clockPrinter(link_, commands_);
      fiscal::ClockButton(*this, dialog, clockPrinter);
      return;
    }
    case 208: {
      // Works on the receipt type; with the value 0, receiptsOff reports true and printLine prints
      // nothing.
      daruma::ReceiptsDlgProc receipts(tipoVinculado_);
      dialog.runChild(daruma::kReceiptsTemplate, receipts);
      return;
    }
    case 113: {
      // OK in this child dialog changes the driver's fields at once, even if the configuration
      // dialog is cancelled afterwards.
      MappingDlgProc mapping(mapeiaModalidade_, inicializaMod_, mapeamento_, mapeamentoPro_);
      dialog.runChild(kMappingTemplate, mapping);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecfelginfs
