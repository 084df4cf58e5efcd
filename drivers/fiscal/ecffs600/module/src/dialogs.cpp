// The driver's dialogs: configuration (1) with its search, memory reading
// and information buttons, and about (7).
#include <cstdio>
#include <iterator>

#include "fs600_driver.h"
#include "kx/daruma/shared.h"
#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/result_texts.h"

namespace kx::ecffs600 {
namespace {

using namespace kx::platform;

// The ids tie these controls to the methods below: 110, 112, 107 and 114 are the options read
// back, while 109, 102, 106 and 113 are the buttons configCommand answers. An id changed here must
// change there too.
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
                                            "Configuração da Impressora Fiscal DARUMA FS-600/2100",
                                            262,
                                            162,
                                            kConfigControls,
                                            std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressora Fiscal Daruma FS-600/2100", 10, 10,
     200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 28, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           50, kAboutControls,          std::size(kAboutControls)};

using fiscal::kInfoList;
using fiscal::kInfoTemplate;

// The same limit as lastSearchPort in the driver's description; the search below uses this one.
constexpr std::int32_t kLastSearchPort = 7;

}  // namespace

const DialogTemplate& Fs600::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Fs600::aboutTemplate() const { return kAboutTemplate; }

// Loads the boxes from the settings in memory, not from the profile. The cheque box is filled like
// the others although it is hidden right after.
void Fs600::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, settings_.gaveta);
  dialog.setChecked(112, settings_.invertida);
  dialog.setChecked(105, settings_.cheque);
  dialog.setChecked(107, settings_.vendeEan);
  dialog.setChecked(114, traceOn());
  // No cheques, clock or receipts dialog on this printer.
  dialog.show(105, false);
  dialog.show(104, false);
  dialog.show(208, false);
}

// The cheque option is left out because its box is hidden, so settings_.cheque keeps the value it
// was loaded with. configBeforeSearch calls this too, so the options can be taken over before the
// dialog is closed.
void Fs600::configReadBack(DialogWindow& dialog) {
  settings_.gaveta = dialog.isChecked(110);
  settings_.invertida = dialog.isChecked(112);
  settings_.vendeEan = dialog.isChecked(107);
  // This changes the driver's trace flag only; the link takes it up when initPrinter or
  // readOwnSettings next calls setDumps.
  setTraceOn(dialog.isChecked(114));
}

bool Fs600::fillInfo(DialogWindow& dialog) {
  // The serial number doubles as the test that the printer answers. Only its failure stops the
  // listing: the numeric registers read later fall back to 0, and a text register that cannot be
  // read loses its line.
  if (!link_.readRegister(kRegSerial)) {
    ResultBox(dialog, DRVRET_ERRO);
    return false;
  }
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  char text[64];
  // The link holds the value of the last register read, so the serial number has to be taken
  // before number() reads the next one.
  line("N.Série:", link_.valueText(20));
  const auto major = number(kRegVersion).value_or(0);
  const auto minor = number(kRegVersionMinor).value_or(0);
  // The two registers are joined with leading zeros: 10203 and 4 show as "010203-04".
  std::snprintf(text, sizeof text, "%06u-%02u", static_cast<unsigned>(major),
                static_cast<unsigned>(minor));
  line("Versão:", text);
  std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(number(kRegEcf).value_or(0)));
  line("Caixa:", text);
  link_.status();
  line("Status:", "");
  for (std::size_t i = 0; i < kStatusDigits; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "S%02d:", static_cast<int>(i));
    std::snprintf(text, sizeof text, "%02Xh", link_.statusValues()[i]);
    line(label, text);
  }
  const std::pair<const char*, unsigned> texts[] = {
      {"Tipo ECF:", kRegKind}, {"Marca:", kRegBrand}, {"Modelo:", kRegModel}};
  for (const auto& [label, reg] : texts) {
    if (link_.readRegister(reg)) line(label, link_.valueText(40));
  }
  commands_.readTaxRates();
  line("Aliquotas Configuradas:", "");
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rate = commands_.rates()[i];
    // Empty slots are skipped but the numbering is not closed up: a rate in the third slot is
    // labelled T03 even when the second is empty.
    if (rate == 0) continue;
    char label[8];
    std::snprintf(label, sizeof label, "T%02u", static_cast<unsigned>(i + 1));
    // The rate is split with whole-number arithmetic: 1250 gives 12 and 50, shown as "12.50%".
    std::snprintf(text, sizeof text, "%02u.%02u%%", rate / 100, rate % 100);
    line(label, text);
  }
  return true;
}

// The search tries each port with the full opening (the frame's
// configuration entry has given the driver's own port back for it), and a
// port that opens must also answer the register only this model has.
void Fs600::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  // Other notifications from the same controls, such as focus changes, must not start a search or
  // open a dialog.
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109: {
      // Two copies are needed: `held` is the port as it was before the dialog's choices were taken
      // over, `before` the one with those choices. The first describes a port already open, the
      // second is where a failed search returns to.
      const std::string held = portSettings();
      settingsFromDialog(dialog);
      const std::string before = portSettings();
      if (portOpen()) {
        // The host holds the port: the printer is looked for on it, and the
        // host's document goes on undisturbed.
        dialog.setBusy(true);
        // The register is read over the open connection, without opening or closing anything, so
        // initPrinter does not run and the buffered lines are not discarded.
        const bool supported = link_.readRegister(kRegSupported);
        dialog.setBusy(false);
        if (supported) {
          char message[64];
          std::snprintf(message, sizeof message, "Impressora Encontrada em COM%d: !",
                        static_cast<int>(fiscal::portNumber(held)));
          dialog.messageBox(message, "Impressora Ok", kMbOk | kMbIconInformation);
          // The answer came through the port already open, so the settings and the combo go back
          // to that port whatever was selected in the dialog.
          setPortSettings(held);
          fiscal::FillPortCombo(dialog, fiscal::kPortCombo, held);
        } else {
          dialog.messageBox("Modelo de ECF não suportado por este Driver!", "Atenção",
                            kMbOk | kMbIconWarning);
        }
        return;
      }
      const std::size_t colon = before.find(':');
      // Speed and format stay as chosen while the port number changes: ":9600,N,8,1" is appended
      // to COM1, COM2 and so on up to COM7.
      const std::string tail = colon == std::string::npos ? std::string() : before.substr(colon);
      dialog.setBusy(true);
      for (std::int32_t n = 1; n <= kLastSearchPort; ++n) {
        setPortSettings("COM" + std::to_string(n) + tail);
        // The probe purpose keeps initPrinter from discarding buffered lines or closing a pending
        // document, as it would for the host's own opening.
        if (openDevice(nullptr, fiscal::OpenPurpose::kProbe) != 0) {
          // initPrinter can give up after the port is already attached, so a failed probe is
          // closed as well before the next number is tried.
          closePort();
          continue;
        }
        const bool supported = link_.readRegister(kRegSupported);
        // The port must stay open until the register has been read, and is released before the
        // message box waits for the user.
        closePort();
        dialog.setBusy(false);
        // The first port that opens ends the search either way. A supported model leaves its port
        // in the settings and the combo; another model brings back `before`, and later ports are
        // not tried.
        if (supported) {
          char message[64];
          std::snprintf(message, sizeof message, "Impressora Encontrada em COM%d: !",
                        static_cast<int>(n));
          dialog.messageBox(message, "Impressora Ok", kMbOk | kMbIconInformation);
          fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
        } else {
          setPortSettings(before);
          dialog.messageBox("Modelo de ECF não suportado por este Driver!", "Atenção",
                            kMbOk | kMbIconWarning);
        }
        return;
      }
      dialog.setBusy(false);
      // No port opened, so the settings, which still name the last one tried, return to the
      // dialog's choice.
      setPortSettings(before);
      ResultBox(dialog, fiscal::kPortNotFound);
      return;
    }
    case 102:
      // The button runs the reading through LeituraMF, the method that also answers the host's
      // message, so both take the same path.
      fiscal::MemoryReadingButton(
          *this, dialog, memoryDates_,
          [this](const char* start, const char* end) { return LeituraMF(start, end); });
      return;
    case 106:
      // fillInfo needs an answering printer, so it is handed over as a callback for the button to
      // run rather than called here.
      fiscal::InfoButton(*this, dialog, kInfoTemplate,
                         [this](DialogWindow& info) { return fillInfo(info); });
      return;
    case 113: {
      // The child dialog works on settings_.formasPgto itself: its OK changes the mapping in
      // memory at once and its Cancel leaves it alone, so the result needs no check here.
      daruma::PaymentsDlgProc payments(settings_.formasPgto);
      dialog.runChild(daruma::kPaymentsTemplate, payments);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecffs600
