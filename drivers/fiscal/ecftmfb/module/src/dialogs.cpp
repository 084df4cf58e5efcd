// The configuration dialog (1) with its speed combo and the port search over
// ports and speeds, the about box (7) and the payment mapping dialog (12).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/mapping_dialog.h"
#include "tmfb_driver.h"

namespace kx::ecftmfb {
namespace {

using namespace kx::platform;

// These ids tie the control table to configInit, configReadBack and configCommand, so a number
// changed here moves in all of them together. Numbers written straight into the table, such as 100
// or 104, belong to controls this code does not touch again.
enum : std::int32_t {
  kCtlCheque = 102,
  kCtlSpeed = 105,
  kCtlEan = 107,
  kCtlSearch = 109,
  kCtlDrawer = 110,
  kCtlTimeOut = 111,
  kCtlInverted = 112,
  kCtlMapping = 113,
  kCtlNoDiscount = 114,
  kCtlTrace = 401,
};

// The order is also the combo's index: configInit adds entry i and selects i, so "19200" is item
// 1.
constexpr const char* kSpeeds[] = {"9600", "19200", "38400"};
// The search tries the fastest first.
constexpr const char* kSearchSpeeds[] = {"38400", "19200", "9600"};

constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {fiscal::kPortCombo, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {104, ControlKind::kStatic, "&Velocidade:", 96, 10, 40, 8, 0},
    {kCtlSpeed, ControlKind::kComboBox, nullptr, 138, 8, 50, 80, kCtlTabStop},
    {kCtlSearch, ControlKind::kButton, "&Procurar...", 194, 7, 60, 14, kCtlTabStop},
    {kCtlDrawer, ControlKind::kCheckBox, "&Gaveta Instalada", 8, 28, 120, 10, kCtlTabStop},
    {kCtlInverted, ControlKind::kCheckBox, "Gaveta Sinal &Invertido", 8, 40, 120, 10, kCtlTabStop},
    {kCtlEan, ControlKind::kCheckBox, "Código de &Barras no Cupom", 8, 52, 120, 10, kCtlTabStop},
    {kCtlNoDiscount, ControlKind::kCheckBox, "&Não Utilizar Desconto Item", 8, 64, 120, 10,
     kCtlTabStop},
    {kCtlCheque, ControlKind::kCheckBox, "Imprimir C&heque", 8, 76, 120, 10, kCtlTabStop},
    {kCtlTrace, ControlKind::kCheckBox, "&Gerar Trace", 8, 88, 120, 10, kCtlTabStop},
    {200, ControlKind::kStatic, "TimeOut R&X em segundos:", 8, 104, 100, 8, 0},
    {kCtlTimeOut, ControlKind::kEdit, nullptr, 120, 102, 30, 12, kCtlNumber | kCtlTabStop},
    {kCtlMapping, ControlKind::kButton, "&Modalidades de Pagamento...", 8, 120, 110, 14,
     kCtlTabStop},
    {115, ControlKind::kCheckBox, nullptr, 130, 120, 10, 10, kCtlHidden},
    {206, ControlKind::kButton, nullptr, 150, 120, 10, 10, kCtlHidden},
    {1, ControlKind::kDefaultButton, "Ok", 40, 142, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 96, 142, 50, 14, kCtlTabStop},
    {fiscal::kAboutButton, ControlKind::kButton, "&Sobre...", 152, 142, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {1,
                                            "Configuração da Impressora Fiscal EPSON TM",
                                            262,
                                            164,
                                            kConfigControls,
                                            std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver Impressora Fiscal EPSON", 10, 10, 200, 8, 0},
    {101, ControlKind::kStatic, "TM-H6000 FB / TM-U675 FB / TM-T88 FB", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

// Dialog 12: check box 1119, the column heads, then 27 rows of modality,
// subtype and the printer's payment method.
constexpr std::int32_t kMappingEdits = 27;
using fiscal::kUseMapping;
using fiscal::MappingEdit;

// Built at compile time and kept at namespace scope because kMappingTemplate is made from it. The
// three heads share the y of 20, above the grid that starts at 30.
constexpr auto kMappingControls = fiscal::MappingControls<kMappingEdits>(
    {.top = 30, .buttons = 230, .okText = "Ok"},
    std::array<DialogControl, 3>{{{1001, ControlKind::kStatic, "&Mod.", 8, 20, 36, 8, 0},
                                  {1002, ControlKind::kStatic, "Sub.", 48, 20, 36, 8, 0},
                                  {1003, ControlKind::kStatic, "Epson", 88, 20, 36, 8, 0}}});
constexpr DialogTemplate kMappingTemplate = fiscal::MappingTemplate(kMappingControls, 270, 250);

using Rows = std::array<std::int32_t, kMappingRows>;

// Edits the mapping through references to the caller's objects, which must outlive the dialog.
// They are written only on Ok, so Cancel leaves them as they were.
class MappingDlgProc final : public DialogHandler {
 public:
  MappingDlgProc(bool& use, Rows& map, Rows& ecf) : use_(use), map_(map), ecf_(ecf) {}
  void onInit(DialogWindow& d) override {
    d.setChecked(kUseMapping, use_);
    for (std::int32_t r = 0; r < kMappingEdits; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // A map entry holds the modality above bit 8 and the subtype in the low 8 bits: 515 (0x0203)
      // shows as modality 2, subtype 3.
      fiscal::ShowMappingRow(d, r, map_[i] >> 8, map_[i] & 0xFF, ecf_[i]);
    }
    fiscal::EnableMappingGrid(d, kMappingEdits, use_);
  }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    if (id == kUseMapping) {
      // Ticking the box only switches the grid on or off; the setting itself waits for Ok.
      fiscal::EnableMappingGrid(d, kMappingEdits, d.isChecked(kUseMapping));
    } else if (id == kIdCancel) {
      d.end(0);
    } else if (id == kIdOk) {
      // The rows are gathered in zeroed local arrays and assigned whole afterwards, so the
      // caller's tables are not touched while the grid is still being read.
      Rows map{};
      Rows ecf{};
      for (std::int32_t r = 0; r < kMappingEdits; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const long modality = std::strtol(d.text(MappingEdit(r, 0)).c_str(), nullptr, 10);
        const long sub = std::strtol(d.text(MappingEdit(r, 1)).c_str(), nullptr, 10);
        // Packs what onInit unpacks: 2 and 3 give 2 * 256 + 3 = 515. The masks keep a large number
        // in one column from running into the other. An empty or non-numeric box reads as 0.
        map[i] = static_cast<std::int32_t>(((modality & 0xFFFFFF) << 8) | (sub & 0xFF));
        ecf[i] =
            static_cast<std::int32_t>(std::strtol(d.text(MappingEdit(r, 2)).c_str(), nullptr, 10));
      }
      map_ = map;
      ecf_ = ecf;
      use_ = d.isChecked(kUseMapping);
      d.end(1);
    }
  }

 private:
  bool& use_;
  Rows& map_;
  Rows& ecf_;
};

// "COM3:9600,N,8,1" -> "9600".
std::string speedOf(const std::string& settings) {
  const std::size_t colon = settings.find(':');
  // Without a colon there is no speed part, and the empty result matches no entry of kSpeeds.
  if (colon == std::string::npos) return {};
  const std::size_t comma = settings.find(',', colon);
  // For "COM3:9600,N,8,1" the colon is at 4 and the comma at 9, so 9 - 4 - 1 = 4 characters are
  // taken from position 5. Without a comma the rest of the text is the speed.
  return settings.substr(colon + 1,
                         comma == std::string::npos ? std::string::npos : comma - colon - 1);
}

// The settings with this port and speed, the rest kept.
std::string withPortAndSpeed(const std::string& settings, const std::string& port,
                             const std::string& speed) {
  const std::size_t colon = settings.find(':');
  // This default serves only settings without a colon. With a colon, whatever follows the first
  // comma is kept, and no comma means no tail: "COM1:9600" with COM2 and 19200 becomes
  // "COM2:19200".
  std::string rest = ",N,8,1";
  if (colon != std::string::npos) {
    const std::size_t comma = settings.find(',', colon);
    rest = comma == std::string::npos ? std::string() : settings.substr(comma);
  }
  return port + ":" + speed + rest;
}

}  // namespace

const DialogTemplate& TmFb::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& TmFb::aboutTemplate() const { return kAboutTemplate; }

// Fills the driver's own controls from the members. It runs again after a successful search, so
// the speed list is emptied first or its entries would appear twice.
void TmFb::configInit(DialogWindow& d) {
  d.clearItems(kCtlSpeed);
  const std::string speed = speedOf(portSettings());
  for (std::size_t i = 0; i < std::size(kSpeeds); ++i) {
    d.addItem(kCtlSpeed, kSpeeds[i]);
    // A stored speed outside the list selects nothing; configReadBack then keeps the stored one if
    // the combo's text is empty.
    if (speed == kSpeeds[i]) d.select(kCtlSpeed, static_cast<std::int32_t>(i));
  }
  d.setChecked(kCtlDrawer, gaveta_);
  d.setChecked(kCtlInverted, invertida_);
  d.setChecked(kCtlEan, vendeEan_);
  d.setChecked(kCtlNoDiscount, semDesconto_);
  d.setChecked(kCtlCheque, cheque_);
  d.setChecked(kCtlTrace, traceOn());
  // The member is in milliseconds and the box in whole seconds, so 30000 shows as 30 and 1500 as
  // 1.
  d.setText(kCtlTimeOut, std::to_string(timeOutRx_ / 1000).c_str());
}

void TmFb::configReadBack(DialogWindow& d) {
  gaveta_ = d.isChecked(kCtlDrawer);
  invertida_ = d.isChecked(kCtlInverted);
  vendeEan_ = d.isChecked(kCtlEan);
  semDesconto_ = d.isChecked(kCtlNoDiscount);
  cheque_ = d.isChecked(kCtlCheque);
  setTraceOn(d.isChecked(kCtlTrace));
  const long seconds = std::strtol(d.text(kCtlTimeOut).c_str(), nullptr, 10);
  // Zero, a negative number or text that is no number leaves the old time-out in place; 30 is
  // stored as 30000.
  if (seconds > 0) timeOutRx_ = static_cast<std::uint32_t>(seconds) * 1000;
  const std::string settings = portSettings();
  std::string port = d.text(fiscal::kPortCombo);
  // An empty combo keeps the current port, the part before the colon: "COM1" of
  // "COM1:38400,N,8,1".
  if (port.empty()) port = settings.substr(0, settings.find(':'));
  std::string speed = d.text(kCtlSpeed);
  if (speed.empty()) speed = speedOf(settings);
  setPortSettings(withPortAndSpeed(settings, port, speed));
}

void TmFb::configCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  if (id == kCtlMapping) {
    // The handler works straight on the driver's three mapping members, so Ok in the child changes
    // them without passing through configReadBack.
    MappingDlgProc mapping(mapeia_, mapeamento_, mapeamentoEcf_);
    d.runChild(kMappingTemplate, mapping);
    return;
  }
  if (id != kCtlSearch) return;
  // The dialog is read before the search because configInit, after a hit, refills the controls
  // from the members and would otherwise undo ticks not yet taken over.
  settingsFromDialog(d);
  const std::string before = portSettings();
  d.setBusy(true);
  // One port is tried at its three speeds before the next port. With lastSearchPort at 7 that is
  // up to 21 openings, which is why initPrinter uses a single try for a probe.
  for (std::int32_t n = 1; n <= description().lastSearchPort; ++n) {
    for (const char* speed : kSearchSpeeds) {
      setPortSettings(withPortAndSpeed(before, "COM" + std::to_string(n), speed));
      if (openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
        // The probe only proves the port and speed. The port is released again, while the settings
        // that worked stay in place for the message and the refill below.
        closePort();
        d.setBusy(false);
        char text[64];
        // The precision cuts "COM3:38400,N,8,1" to "COM3"; four characters are enough for a
        // one-digit port number.
        std::snprintf(text, sizeof text, "ECF encontrada em %.4s", portSettings().c_str());
        d.messageBox(text, "Mensagem", kMbOk | kMbIconInformation);
        fiscal::FillPortCombo(d, fiscal::kPortCombo, portSettings());
        configInit(d);
        return;
      }
    }
  }
  d.setBusy(false);
  // Nothing answered, so the settings go back to what they were; otherwise the last combination
  // tried would remain.
  setPortSettings(before);
  d.messageBox(
      "ECF não encotrado! Certifique-se que a impressora está ligada e devidamente conectada!",
      "Mensagem", kMbOk | kMbIconWarning);
}

}  // namespace kx::ecftmfb
