// The driver's dialogs: configuration (1), about (7), information (5), the
// payment mapping (12) and the port search over every speed.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kx/ecfst100/blocks.h"
#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/mapping_dialog.h"
#include "kx/fiscal/printer_buttons.h"
#include "st100_driver.h"

namespace kx::ecfst100 {
namespace {

using namespace kx::platform;

// The named ids are the controls the code handles singly. Search, mapping and information buttons
// are told apart by these ids in configCommand, so a value changed here moves in the template and
// the handlers together.
constexpr std::int32_t kSpeedCombo = 105;
constexpr std::int32_t kSearchButton = 109;
constexpr std::int32_t kTimeoutEdit = 111;
constexpr std::int32_t kMappingButton = 113;
constexpr std::int32_t kInfoButton = 206;
// The order matters three times: configInit fills the combo from this array, configReadBack uses
// the combo's selection as an index into it, and searchPorts tries the speeds in this sequence on
// each port.
constexpr const char* kSpeeds[] = {"9600", "19200", "38400", "57600"};

// The check boxes have no named ids: 107, 110, 112, 114, 115 and 401 are repeated as plain numbers
// in configInit and configReadBack. An id changed here must change in both, or its setting is no
// longer shown or stored.
constexpr DialogControl kConfigControls[] = {
    {302, ControlKind::kGroupBox, " Comunicação ", 8, 4, 246, 44, 0},
    {100, ControlKind::kStatic, "Por&ta:", 14, 17, 24, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 15, 50, 80, kCtlGroup | kCtlTabStop},
    {104, ControlKind::kStatic, "&Velocidade:", 96, 17, 40, 8, 0},
    {kSpeedCombo, ControlKind::kComboBox, nullptr, 138, 15, 50, 80, kCtlTabStop},
    {kSearchButton, ControlKind::kButton, "&Procurar...", 194, 14, 54, 14, kCtlTabStop},
    {116, ControlKind::kStatic, "TimeOut R&X:", 14, 33, 40, 8, 0},
    {kTimeoutEdit, ControlKind::kEdit, nullptr, 56, 31, 30, 12, kCtlNumber | kCtlTabStop},
    {304, ControlKind::kGroupBox, " &Opções ", 8, 52, 246, 62, 0},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 14, 62, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 14, 74, 110, 10, kCtlTabStop},
    {115, ControlKind::kCheckBox, "Usa Impressora de C&heque", 14, 86, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Código de &Barras no Cupom", 130, 62, 118, 10, kCtlTabStop},
    {114, ControlKind::kCheckBox, "&Não Utilizar Desconto Item", 130, 74, 118, 10, kCtlTabStop},
    {401, ControlKind::kCheckBox, "&Gerar Trace", 130, 86, 118, 10, kCtlTabStop},
    {kMappingButton, ControlKind::kButton, "&Modalidades de Pagamento...", 14, 120, 110, 14,
     kCtlTabStop},
    {kInfoButton, ControlKind::kButton, "&Informações...", 130, 120, 72, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 40, 142, 54, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 104, 142, 54, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 168, 142, 54, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {1,
                                            "Configuração da Impressora Fiscal IF ST100/1000",
                                            262,
                                            164,
                                            kConfigControls,
                                            std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver Impressora Fiscal Sweda IF ST100/ST1000", 10, 10,
     280, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 125, 30, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 300,
                                           52, kAboutControls,          std::size(kAboutControls)};

// The same number as kInfoButton, without a clash: this id belongs to the information dialog and
// that one to the configuration dialog.
constexpr std::int32_t kInfoList = 206;
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {5,   "Informações do ECF", 250,
                                          180, kInfoControls,        std::size(kInfoControls)};

// Dialog 12: check box 1119, the column heads, then 30 rows of modality,
// subtype and the printer's payment method (column "Sweda").
constexpr std::int32_t kMappingRows = 30;
using fiscal::MappingEdit;

// With 15 rows to a column, the 30 rows stand in two columns. The same kMappingRows drives the
// loops of MappingDlgProc, so the template and the handler cover the same rows.
constexpr auto kMappingControls = fiscal::MappingControls<kMappingRows>(
    {.top = 20, .rowsPerColumn = 15, .buttons = 234},
    std::array<DialogControl, 1>{
        {{1120, ControlKind::kStatic, "Modal.  Sub.  Sweda", 130, 6, 130, 10, 0}}});
constexpr DialogTemplate kMappingTemplate = fiscal::MappingTemplate(kMappingControls, 270, 254);

std::int32_t NumberIn(DialogWindow& dialog, std::int32_t id) {
  // Turns a field without a usable number into -1, which lets callers tell it from a typed 0. The
  // mapping dialog stores 0 for it, the timeout keeps its former value.
  return fiscal::DigitsIn(dialog, id).value_or(-1);
}

// Edits the payment mapping in place. The three references point at the driver's own fields, which
// must outlive the handler. onInit shows them, and nothing is written back until OK, so Cancelar
// needs no undo.
class MappingDlgProc final : public DialogHandler {
 public:
  MappingDlgProc(bool& use, std::array<std::int32_t, kMappingEntries>& map,
                 std::array<std::int32_t, kMappingEntries>& sweda)
      : use_(use), map_(map), sweda_(sweda) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setChecked(fiscal::kUseMapping, use_);
    for (std::int32_t r = 0; r < kMappingRows; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // Each entry of map_ packs two numbers: the modality above the low byte and the subtype in
      // it. 780 shows as modality 3 and subtype 12, since 780 is 3 * 256 + 12.
      fiscal::ShowMappingRow(dialog, r, map_[i] >> 8, map_[i] & 0xFF, sweda_[i]);
    }
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) {
      dialog.end(0);
    } else if (id == kIdOk) {
      for (std::int32_t r = 0; r < kMappingRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const std::int32_t modality = NumberIn(dialog, MappingEdit(r, 0));
        const std::int32_t sub = NumberIn(dialog, MappingEdit(r, 1));
        const std::int32_t method = NumberIn(dialog, MappingEdit(r, 2));
        // Packs the pair the way onInit unpacks it. The remainder keeps each part within one byte,
        // so a subtype cannot spill into the modality: a typed 300 is stored as 44. A field
        // without a number counts as 0.
        map_[i] = (modality < 0 ? 0 : modality % 256) * 256 + (sub < 0 ? 0 : sub % 256);
        sweda_[i] = method < 0 ? 0 : method;
      }
      use_ = dialog.isChecked(fiscal::kUseMapping);
      dialog.end(1);
    }
  }

 private:
  bool& use_;
  std::array<std::int32_t, kMappingEntries>& map_;
  std::array<std::int32_t, kMappingEntries>& sweda_;
};

// The speed of a settings text ("COM1:9600,N,8,1" -> "9600").
std::string SpeedOf(const std::string& settings) {
  const std::size_t colon = settings.find(':');
  if (colon == std::string::npos) return {};
  const std::size_t comma = settings.find(',', colon);
  // In "COM1:9600,N,8,1" the colon is at 4 and the comma at 9, so 9 - 4 - 1 = 4 characters are
  // taken from position 5. Without a comma the count is npos and everything after the colon is the
  // speed.
  return settings.substr(colon + 1, comma == std::string::npos ? comma : comma - colon - 1);
}

// The speed replaced; parity, data and stop bits stay as they were.
std::string WithSpeed(const std::string& settings, const std::string& speed) {
  const std::size_t colon = settings.find(':');
  const std::string port = colon == std::string::npos ? settings : settings.substr(0, colon);
  // The comma is looked for after the colon, and not at all when there is no colon.
  // "COM1:9600,E,7,1" with 19200 becomes "COM1:19200,E,7,1", while a bare "COM3" gets the default
  // tail and becomes "COM3:19200,N,8,1".
  const std::size_t comma = colon == std::string::npos ? colon : settings.find(',', colon);
  return port + ":" + speed + (comma == std::string::npos ? ",N,8,1" : settings.substr(comma));
}

std::string Hex2(std::uint8_t b, bool withChar) {
  char t[16];
  if (withChar) {
    // Control codes below 0x20 are shown as a blank, so they cannot disturb the list line: 0x41
    // gives "41 (A)" and 0x0A gives "0A ( )".
    std::snprintf(t, sizeof t, "%02X (%c)", b, b < 0x20 ? ' ' : static_cast<char>(b));
  } else {
    std::snprintf(t, sizeof t, "%02X", b);
  }
  return t;
}

}  // namespace

const DialogTemplate& St100::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& St100::aboutTemplate() const { return kAboutTemplate; }

void St100::configInit(DialogWindow& dialog) {
  dialog.clearItems(kSpeedCombo);
  for (const char* s : kSpeeds) dialog.addItem(kSpeedCombo, s);
  const std::int32_t at = dialog.findItem(kSpeedCombo, SpeedOf(portSettings()).c_str());
  // A speed that is not in kSpeeds selects the first entry, 9600. Reading the dialog back then
  // stores 9600 unless another speed has been chosen.
  dialog.select(kSpeedCombo, at < 0 ? 0 : at);
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(112, invertida_);
  dialog.setChecked(115, cheque_);
  dialog.setChecked(107, vendeEan_);
  dialog.setChecked(114, semDesconto_);
  dialog.setChecked(401, traceOn());
  // The timeout is held in thousandths of the unit shown, so 5000 appears as 5. Anything below
  // 1000 appears as 0, which configReadBack takes as no change.
  dialog.setText(kTimeoutEdit, std::to_string(timeoutRx_ / 1000).c_str());
}

void St100::configReadBack(DialogWindow& dialog) {
  const std::int32_t speed = dialog.selection(kSpeedCombo);
  // With no valid selection the port settings stay as they are. Otherwise just the speed is
  // exchanged, through WithSpeed, and the port and the parity, data and stop bits survive.
  if (speed >= 0 && speed < static_cast<std::int32_t>(std::size(kSpeeds))) {
    setPortSettings(WithSpeed(portSettings(), kSpeeds[speed]));
  }
  gaveta_ = dialog.isChecked(110);
  invertida_ = dialog.isChecked(112);
  cheque_ = dialog.isChecked(115);
  vendeEan_ = dialog.isChecked(107);
  semDesconto_ = dialog.isChecked(114);
  setTraceOn(dialog.isChecked(401));
  const std::int32_t seconds = NumberIn(dialog, kTimeoutEdit);
  // An empty field (-1) or a 0 keeps the timeout in force, so the dialog cannot set a receive
  // timeout of zero.
  if (seconds > 0) timeoutRx_ = static_cast<std::uint32_t>(seconds) * 1000;
}

// Fills the list from four printer readings, I1, I8, D4 and A2, and cuts each reply by fixed
// offsets. The first reading that fails shows the printer's error text and ends with false; lines
// already added remain in the list.
bool St100::fillInfo(DialogWindow& dialog) {
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  auto failed = [this, &dialog] {
    dialog.messageBox(errorText().c_str(), "Mensagem", kMbOk | kMbIconWarning);
    return false;
  };
  if (!link_.readInfo("I1")) return failed();
  // The reply is copied because the next readInfo brings a new one into the link.
  const std::string i1 = link_.data();
  line("Marca", TrimmedAt(i1, 0, 21));
  line("Modelo", TrimmedAt(i1, 21, 21));
  line("Tipo", TrimmedAt(i1, 42, 8));
  line("NSerie", TrimmedAt(i1, 50, 20));
  // The fields are not all adjacent: the serial number ends at position 69 and the firmware
  // version starts at 72, so 70 and 71 are passed over.
  line("V.Firmware", TrimmedAt(i1, 72, 9));
  line("V.Protocolo", TrimmedAt(i1, 81, 1));
  if (!link_.readInfo("I8")) return failed();
  const std::string i8 = link_.data();
  line("Data", TrimmedAt(i8, 0, 11));
  line("Hora", TrimmedAt(i8, 11, 10));
  const Header& f = link_.finalHeader();
  char text[64];
  // The status code and header bytes are written out before the D4 request, so these lines do not
  // depend on the readings that follow.
  std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(link_.lastCode()));
  line("Status Geral", "");
  line("Mensagem", text);
  line("Tipo Doc.", Hex2(f.byte(9), true));
  line("Estado Atual", Hex2(f.byte(8), true));
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", f.byte(10), f.byte(11), f.byte(12),
                f.byte(13), f.byte(14));
  line("Sinais", text);
  if (!link_.readInfo("D4")) return failed();
  const std::string d4 = link_.data();
  line("Aliquotas", "");
  for (std::size_t i = 0; i < 15; ++i) {
    // Fifteen rates of four characters each. A zero rate is left out, but the label keeps the
    // printer's position: the third rate lies at offset 8 and is shown as 03 even when the first
    // two are missing.
    const double rate = AmountAt(d4, 4 * i, 4);
    if (rate == 0) continue;
    char label[16];
    std::snprintf(label, sizeof label, "%02u", static_cast<unsigned>(i + 1));
    std::snprintf(text, sizeof text, "%02.02lf%%", rate);
    line(label, text);
  }
  if (!link_.readInfo("A2")) return failed();
  const std::string a2 = link_.data();
  const char* labels[] = {"Data Redução Z", "Hora Redução Z", "Data Início",  "Hora Início",
                          "Data Renício",   "Hora Renício",   "Data Ult.Doc", "Hora Ult.Doc"};
  std::size_t at = 0;
  for (std::size_t i = 0; i < std::size(labels); ++i) {
    // Dates and times alternate, 11 characters and then 10. The fields therefore start at 0, 11,
    // 21, 32 and so on, and the order of the labels must follow the order in the reply.
    const std::size_t width = i % 2 == 0 ? 11 : 10;
    line(labels[i], TrimmedAt(a2, at, width));
    at += width;
  }
  return true;
}

namespace {

constexpr DialogControl kSearchControls[] = {
    {kIdCancel, ControlKind::kDefaultButton, "Cancelar", 55, 14, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kSearchTemplate = {4,  "Procurando ECF...", 160,
                                            36, kSearchControls,     std::size(kSearchControls)};

// The search window: up while the ports are tried; Cancelar stops them.
class SearchDlgProc final : public DialogHandler {
 public:
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow&, std::int32_t id, std::int32_t) override {
    // The click just raises a flag. searchPorts looks at it between two openings, so a try already
    // under way runs to its end first.
    if (id == kIdCancel) stopped = true;
  }
  bool stopped = false;
};

}  // namespace

// Tries every speed on COM1 up to lastSearchPort and stops at the first printer that answers. On
// success the port settings stay at the combination found, with the port closed; otherwise the
// former settings return.
bool St100::searchPorts(DialogWindow& dialog) {
  const std::string before = portSettings();
  const std::size_t colon = before.find(':');
  const std::string rest = colon == std::string::npos ? std::string() : before.substr(colon);
  // OpenPrinter sets the link's count to the single try used here, so the former count is kept and
  // put back after the loops.
  const int tries = link_.tries();
  dialog.setBusy(true);
  bool found = false;
  {
    // The handler is declared before the window that uses it and so is destroyed after it. The
    // inner block also removes the search window before a result message appears.
    SearchDlgProc handler;
    ModelessDialog search(kSearchTemplate, handler, dialog.handle());
    for (std::int32_t n = 1; n <= description().lastSearchPort && !found; ++n) {
      for (const char* speed : kSpeeds) {
        // The search runs inside a button handler, so waiting messages are handled here by hand.
        // Without this the click on Cancelar would not reach the handler during the loop.
        fiscal::PumpDialogMessages(&search);
        if (handler.stopped) break;
        // The old tail is joined to the new port and the speed replaced: with "COM1:9600,E,7,1"
        // before, the second speed on port 2 gives "COM2:19200,E,7,1".
        setPortSettings(WithSpeed("COM" + std::to_string(n) + rest, speed));
        if (OpenPrinter(nullptr, 1) == 0) {
          // The opening was just a test. The port is released again, and the settings now name the
          // place where the printer answered.
          closePort();
          found = true;
          break;
        }
      }
      // The break on a stop inside the speed loop leaves that loop alone; this one ends the walk
      // over the ports.
      if (handler.stopped) break;
    }
  }
  link_.setTries(tries);
  dialog.setBusy(false);
  if (found) {
    char text[300];
    std::snprintf(text, sizeof text, "ECF encontrada em %s", portSettings().c_str());
    dialog.messageBox(text, "Mensagem", kMbOk | kMbIconInformation);
    return true;
  }
  // Reached both after the last port and after a stop. The settings hold the last combination
  // tried by then, so the ones from before the search are restored.
  setPortSettings(before);
  dialog.messageBox(
      "ECF não encotrado! Certifique-se que a impressora está ligada e devidamente conectada!",
      "Mensagem", kMbOk | kMbIconWarning);
  return false;
}

void St100::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case kSearchButton:
      // Called ahead of the search because searchPorts builds its candidates from the current port
      // settings.
      settingsFromDialog(dialog);
      if (searchPorts(dialog)) {
        fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
        const std::int32_t at = dialog.findItem(kSpeedCombo, SpeedOf(portSettings()).c_str());
        // After a search that found a printer, the combos are brought in line with the new
        // settings, so that a later configReadBack does not put the old speed back.
        if (at >= 0) dialog.select(kSpeedCombo, at);
      }
      return;
    case kInfoButton:
      // The information button asks for three tries itself, because initPrinter sets that count
      // just for an opening by the host.
      link_.setTries(3);
      fiscal::InfoButton(*this, dialog, kInfoTemplate,
                         [this](DialogWindow& info) { return fillInfo(info); });
      return;
    case kMappingButton: {
      // OK in this child dialog changes the driver's fields directly through the references, which
      // is why configReadBack has no lines for the mapping.
      MappingDlgProc mapping(mapeiaModalidade_, mapeamento_, mapeamentoSweda_);
      dialog.runChild(kMappingTemplate, mapping);
      return;
    }
    default:
      return;
  }
}

}  // namespace kx::ecfst100
