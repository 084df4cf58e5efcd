// The driver's dialogs: configuration (1) and about (7).
#include <cstdio>
#include <iterator>
#include <optional>

#include "fs345_driver.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/dialogs.h"
#include "kx/kxaux/dates.h"

namespace kx::ecffs345 {
namespace {

using namespace kx::platform;

// The ids tie this template to the code below: configInit and configReadBack use check boxes 105,
// 107, 110, 112 and 114, and configCommand acts on the buttons. An id changed here must change
// there too, since a mismatch still compiles.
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
// The count comes from std::size, so a control added to the array is picked up without a change
// here.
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

// Fills the check boxes from the settings in memory; the trace box is the exception, as its state
// comes from traceOn() and not from settings_. Each box set here needs its line in configReadBack,
// or the user's change to it is dropped.
void Fs345::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, settings_.gaveta);
  dialog.setChecked(112, settings_.invertida);
  dialog.setChecked(105, settings_.cheque);
  dialog.setChecked(107, settings_.vendeEan);
  dialog.setChecked(114, traceOn());
}

// Also runs through configBeforeSearch, which puts the boxes as they stand on screen into
// settings_. The link's dumps are not switched here: readOwnSettings and initPrinter set them from
// traceOn().
void Fs345::configReadBack(DialogWindow& dialog) {
  settings_.gaveta = dialog.isChecked(110);
  settings_.invertida = dialog.isChecked(112);
  settings_.cheque = dialog.isChecked(105);
  settings_.vendeEan = dialog.isChecked(107);
  setTraceOn(dialog.isChecked(114));
}

namespace {

// The clock dialog on this printer: its clock and the daylight byte of its
// configuration block.
class Fs345Clock final : public fiscal::ClockPrinter {
 public:
  explicit Fs345Clock(Commands& commands) : commands_(commands) {}
  // Gives the daylight flag, or nullopt when either read fails, in which case the dialog's clock
  // text stays untouched. The configuration block read here is the one setDaylight changes later.
  std::optional<bool> showClock(DialogWindow& dialog) override {
    REGTEMPO now{};
    if (!commands_.readClock(&now) || !commands_.readConfig()) return std::nullopt;
    char text[16] = {};
    KXAUX_FormataHora(&now.time, text);
    dialog.setText(fiscal::kClockText, text);
    return commands_.config()[kDaylightByte] == '1';
  }
  // Needs a configuration block already read, as showClock does: one byte is changed and the block
  // is written back, so the other bytes must hold the printer's own values. If the byte is already
  // as wanted, nothing is sent and the result is true.
  bool setDaylight(bool on) override {
    char& flag = commands_.config()[kDaylightByte];
    const char wanted = on ? '1' : '0';
    if (flag == wanted) return true;
    flag = wanted;
    commands_.dropCaches();
    return commands_.writeConfig();
  }

 private:
  Commands& commands_;
};

using fiscal::kInfoList;
using fiscal::kInfoTemplate;

// The position is the key: name i labels byte i of the configuration block in fillInfo, bytes 0 to
// 13. Inserting or reordering a name would mislabel the rows after it.
const char* const kConfigNames[] = {
    "FechamentoAuto:", "ReducaoZAuto:", "EstatGaveta:",    "LeituraXAuto:",  "Arredondamento:",
    "HorarioDeVerao:", "Reservado1:",   "Guilhotina:",     "SensorAutent:",  "SemCTS:",
    "CupomAdicional:", "Reservado2:",   "TipoPeriferico:", "PotenciaAgulha:"};

}  // namespace

// Only a failed identify makes this false. Each later group of rows depends on its own read and is
// left out when that read fails, so a partly answering printer still gives a shorter list.
bool Fs345::fillInfo(DialogWindow& dialog) {
  commands_.dropCaches();
  if (!commands_.identify()) {
    ResultBox(dialog, DRVRET_ERRO);
    return false;
  }
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  // Shared by the formatted rows below; each one must be handed to line() before the next snprintf
  // overwrites it.
  char text[64];
  line("N.Série:", commands_.identity().serial);
  line("Versão:", commands_.identity().version);
  std::snprintf(text, sizeof text, "%03u", commands_.identity().ecfNumber);
  line("Caixa:", text);
  // The twelve status values are shown raw as two hex digits, S00 to S11: a value of 10 in the
  // first gives "S00:" with "0Ah".
  if (link_.status()) {
    line("Status:", "");
    for (std::size_t i = 0; i < 12; ++i) {
      char label[8];
      std::snprintf(label, sizeof label, "S%02u:", static_cast<unsigned>(i));
      std::snprintf(text, sizeof text, "%02Xh", link_.statusValues()[i]);
      line(label, text);
    }
  }
  std::string model;
  if (commands_.readText(kCmdModel, &model, 40)) line("Modelo:", model);
  if (commands_.readText(kCmdFirmware, &model, 40)) line("Versão IF:", model);
  // Both reads must succeed before any counter is shown. Document numbers are padded to six
  // digits, so 42 appears as 000042.
  if (commands_.readTotals() && commands_.readCounters()) {
    std::snprintf(text, sizeof text, "%06lu",
                  static_cast<unsigned long>(commands_.counters().firstDocument));
    line("COO Inicial:", text);
    std::snprintf(text, sizeof text, "%06lu",
                  static_cast<unsigned long>(commands_.counters().currentDocument));
    line("COO Atual:", text);
    line("N Reduções:", std::to_string(commands_.counters().reductions));
  }
  if (commands_.readConfig()) {
    const auto& block = commands_.config();
    line("Configuração Atual", "");
    for (std::size_t i = 0; i < std::size(kConfigNames); ++i) {
      // Any byte other than '0' counts as yes, not just '1'.
      line(kConfigNames[i], block[i] == '0' ? "Não" : "Sim");
    }
    // From byte 14 on the block holds fields of fixed width with no terminator, so each is cut out
    // by offset and length. They follow one another without gaps up to byte 29: the last starts at
    // 26 and takes 4.
    line("BaudRate:", std::string(block.data() + 14, 1));
    line("AlturaLinha:", std::string(block.data() + 15, 2));
    line("EspacoEntreCupons:", std::string(block.data() + 17, 2));
    line("LinhaGuilhotina:", std::string(block.data() + 19, 2));
    line("HoraMinimaReducaoZ:", std::string(block.data() + 21, 2));
    line("Delimitador:", std::string(block.data() + 23, 3));
    line("LimiarNearEnd:", std::string(block.data() + 26, 4));
  }
  if (commands_.readTaxRates()) {
    line("Aliquotas Configuradas:", "");
    // The letter comes from the slot and not from the rows shown: with slot 1 empty, slot 2 is
    // still "TC:". Rates are in hundredths of a percent, so 1800 prints as "18.00%" and 750 as
    // "07.50%".
    for (std::size_t i = 0; i < 16; ++i) {
      const std::uint32_t rate = commands_.taxRates()[i];
      if (rate == 0) continue;
      char label[8];
      std::snprintf(label, sizeof label, " T%c:", static_cast<char>('A' + i));
      std::snprintf(text, sizeof text, "%02u.%02u%%", rate / 100, rate % 100);
      line(label, text);
    }
  }
  return true;
}

// Acts on clicks only; other notifications and ids without a case here are ignored.
void Fs345::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109:
      // The dialog's values are taken over before the search starts, and the port list is refilled
      // only when the search reports success.
      settingsFromDialog(dialog);
      if (daruma::PortSearch(*this, dialog, [this] { return commands_.mfd(); })) {
        fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
      }
      return;
    case 102:
      // The dates live in the driver, not in the dialog, and the reading itself goes through
      // LeituraMF, the same method that answers the host's message.
      fiscal::MemoryReadingButton(
          *this, dialog, memoryDates_,
          [this](const char* start, const char* end) { return LeituraMF(start, end); });
      return;
    case 106:
      fiscal::InfoButton(*this, dialog, kInfoTemplate,
                         [this](DialogWindow& info) { return fillInfo(info); });
      return;
    case 104: {
      Fs345Clock clockPrinter(commands_);
      fiscal::ClockButton(*this, dialog, clockPrinter);
      return;
    }
    case 208: {
      // A tipoVinculado of 0 turns receipts off: receiptsOff() and printingSkipped() both test for
      // it.
      daruma::ReceiptsDlgProc receipts(settings_.tipoVinculado);
      dialog.runChild(daruma::kReceiptsTemplate, receipts);
      return;
    }
    case 113: {
      daruma::PaymentsDlgProc payments(settings_.formasPgto);
      dialog.runChild(daruma::kPaymentsTemplate, payments);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecffs345
