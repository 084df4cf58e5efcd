// The driver's dialogs: configuration (1) with the printer search and the
// information button, the information list (5) and the about box (7).
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/status.h"
#include "kx/fiscal/dialogs.h"
#include "mp2550_driver.h"

namespace kx::ecfmp2550 {
namespace {

using namespace kx::platform;

constexpr std::int32_t kModPadraoEdit = 203;

constexpr DialogControl kConfigControls[] = {
    {300, ControlKind::kGroupBox, " &Comunicação ", 8, 4, 246, 30, 0},
    {100, ControlKind::kStatic, "P&orta:", 14, 17, 24, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 15, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 96, 14, 60, 14, kCtlTabStop},
    {301, ControlKind::kGroupBox, " &Funções Auxiliares ", 8, 38, 246, 28, 0},
    {106, ControlKind::kButton, "&Informações...", 14, 48, 72, 14, kCtlTabStop},
    {102, ControlKind::kButton, "Compro&vantes...", 92, 48, 72, 14, kCtlHidden | kCtlDisabled},
    {104, ControlKind::kGroupBox, " &Opções ", 8, 70, 246, 110, 0},
    {110, ControlKind::kCheckBox, "&Gaveta Instalada", 14, 80, 110, 10, kCtlTabStop},
    {112, ControlKind::kCheckBox, "&Sinal Invertido", 130, 80, 110, 10, kCtlTabStop},
    {103, ControlKind::kCheckBox, "NÃO Controlar Redução &Z Automática", 14, 92, 200, 10,
     kCtlTabStop},
    {105, ControlKind::kCheckBox, "&Testar DSR ou CTS", 14, 104, 110, 10, kCtlTabStop},
    {107, ControlKind::kCheckBox, "Imprimir C&heque (MP-50)", 130, 104, 110, 10, kCtlTabStop},
    {113, ControlKind::kCheckBox, "Gerar &Trace", 14, 116, 110, 10, kCtlTabStop},
    {202, ControlKind::kStatic, "&Modalidade de Pagamento Padrão (1 a 20):", 14, 132, 150, 8, 0},
    {kModPadraoEdit, ControlKind::kEdit, nullptr, 170, 130, 30, 12, kCtlNumber | kCtlTabStop},
    {108, ControlKind::kCheckBox, "&Utilizar apenas", 14, 148, 70, 10, kCtlTabStop},
    {111, ControlKind::kStatic, "esta modalidade de pagamento", 86, 149, 120, 8, 0},
    {1, ControlKind::kDefaultButton, "OK", 40, 188, 54, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 104, 188, 54, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 168, 188, 54, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração Impressora Fiscal Bematech MP-25/50/2000/6000 TH FI",
    262,
    210,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic,
     "Device Driver para Impressora Fiscal Bematech\n Modelos MP-25/50 FI e MP-2000/6000 TH FI", 10,
     10, 280, 18, 0},
    {101, ControlKind::kStatic, "Versão 1.01", 10, 32, 200, 8, 0},
    {102, ControlKind::kStatic, "Korvanix", 10, 44, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 125, 60, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 300,
                                           82, kAboutControls,          std::size(kAboutControls)};

constexpr std::int32_t kInfoList = 106;
constexpr DialogControl kInfoControls[] = {
    {kInfoList, ControlKind::kListBox, nullptr, 5, 5, 240, 150, kCtlTabStops},
    {2, ControlKind::kDefaultButton, "&Ok", 190, 160, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kInfoTemplate = {
    5, "Informações da Bematech MP-25/50 FI", 250, 180, kInfoControls, std::size(kInfoControls)};

class InfoDlgProc final : public DialogHandler {
 public:
  explicit InfoDlgProc(Mp2550& driver) : driver_(driver) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setBusy(true);
    driver_.fillInfo(dialog);
    dialog.setBusy(false);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel || id == kIdOk) dialog.end(id);
  }

 private:
  Mp2550& driver_;
};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string DateText(const std::uint8_t* bytes) {
  const auto d = BcdToDate(bytes);
  if (!d) return "--/--/----";
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", d->day, d->month, d->year);
  return text;
}

}  // namespace

const DialogTemplate& Mp2550::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Mp2550::aboutTemplate() const { return kAboutTemplate; }

void Mp2550::configInit(DialogWindow& dialog) {
  dialog.setChecked(110, gaveta_);
  dialog.setChecked(103, forcaAbertura_);
  dialog.setChecked(105, testaDsr_);
  dialog.setChecked(107, imprimeCheque_);
  dialog.setChecked(108, usarApenasPadrao_);
  dialog.setChecked(112, gavetaInvertida_);
  dialog.setChecked(113, traceOn());
  dialog.setText(kModPadraoEdit, std::to_string(modPadrao_).c_str());
}

void Mp2550::configReadBack(DialogWindow& dialog) {
  // The chosen port goes at 9600 baud; parity, data and stop bits remain.
  const std::string settings = portSettings();
  const std::size_t colon = settings.find(':');
  const std::size_t comma = settings.find(',');
  if (colon != std::string::npos) {
    const std::string rest = comma != std::string::npos ? settings.substr(comma) : "";
    setPortSettings(settings.substr(0, colon) + ":9600" + rest);
  }
  gaveta_ = dialog.isChecked(110);
  forcaAbertura_ = dialog.isChecked(103);
  testaDsr_ = dialog.isChecked(105);
  imprimeCheque_ = dialog.isChecked(107);
  usarApenasPadrao_ = dialog.isChecked(108);
  gavetaInvertida_ = dialog.isChecked(112);
  setTraceOn(dialog.isChecked(113));
  const std::string edit = dialog.text(kModPadraoEdit);
  char* end = nullptr;
  const long value = std::strtol(edit.c_str(), &end, 10);
  if (!edit.empty() && end != nullptr && *end == '\0' && value >= 1 &&
      value <= static_cast<long>(kPaymentNames)) {
    modPadrao_ = static_cast<std::uint32_t>(value);
  }
}

// Tries COM1 to COM7 on the settings as they are in memory: the profile is
// not read again, so every port is really tried.
bool Mp2550::searchPrinter(DialogWindow& dialog) {
  dialog.setBusy(true);
  const std::string before = portSettings();
  for (int n = 1; n <= 7; ++n) {
    std::string settings = before;
    const std::size_t colon = settings.find(':');
    settings =
        "COM" + std::to_string(n) + (colon != std::string::npos ? settings.substr(colon) : "");
    setPortSettings(settings);
    if (openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
      closePort();
      dialog.setBusy(false);
      char text[64];
      std::snprintf(text, sizeof text, "Impressora Encontrada na COM%d: !", n);
      dialog.messageBox(text, "Atenção", kMbOk | kMbIconWarning);
      return true;
    }
  }
  setPortSettings(before);
  dialog.setBusy(false);
  dialog.messageBox(
      "Impressora Não Encontrada. Verifique se o Equipamento EstaLigado e Conectado Corretamente",
      "Atenção", kMbOk | kMbIconWarning);
  return false;
}

void Mp2550::infoButton(DialogWindow& dialog) {
  if (openDevice(nullptr, fiscal::OpenPurpose::kProbe) != 0) {
    dialog.messageBox("Erro de Comunicação com o Dispositivo", "Erro", kMbOk | kMbIconWarning);
    return;
  }
  InfoDlgProc info(*this);
  dialog.runChild(kInfoTemplate, info);
  closePort();
}

void Mp2550::fillInfo(DialogWindow& dialog) {
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  if (!dayCheck() || !readTotals()) return;
  const std::uint8_t st1 = link_.st1(), st2 = link_.st2();
  char text[64];
  if (const auto v = link_.readBcd(kVarVersion, 3, 0)) {
    std::snprintf(text, sizeof text, "%06lu", static_cast<unsigned long>(*v));
    line("Versão:", text);
  }
  line("ST 1:", Hex(st1));
  for (const auto& l : St1Lines(st1)) line("", l);
  line("ST 2:", Hex(st2));
  for (const auto& l : St2Lines(st2)) line("", l);
  std::uint8_t flags = 0;
  if (link_.readVariable(kVarFlags, 1, &flags)) {
    line("Flags Fiscais:", Hex(flags));
    for (const auto& l : FlagLines(flags)) line("", l);
  }
  std::uint8_t intervention = 0;
  if (link_.readVariable(kVarIntervention, 1, &intervention)) {
    std::snprintf(text, sizeof text, "0x%02X %s", intervention,
                  intervention == 0xAA ? "ATIVADA" : "Desativada");
    line("Intervenção:", text);
  }
  std::uint8_t clock[6] = {};
  if (link_.readVariable(kVarClock, 6, clock)) {
    const std::string hm = BcdDigits(clock + 3, 2);
    if (hm.size() == 4) {
      std::snprintf(text, sizeof text, "%.2s:%.2sH", hm.c_str(), hm.c_str() + 2);
      line("Hora Atual:", text);
    }
    line("Data Atual:", DateText(clock));
  }
  std::uint8_t date[3] = {};
  if (link_.readVariable(kVarLastReduction, 3, date)) line("Último Z:", DateText(date));
  if (link_.readVariable(kVarMovement, 3, date)) line("Data Mov.:", DateText(date));
  line("Caixa Aberto:", aberto_ ? "SIM" : "Não");
  line("Alíquotas:", "");
  for (std::uint16_t i = 1; i <= 15; ++i) {
    double rate = 0;
    LeAliquota(i, &rate);
    char label[8];
    std::snprintf(label, sizeof label, "T%02u", static_cast<unsigned>(i));
    std::snprintf(text, sizeof text, "%02.02lf%%", rate);
    line(label, text);
  }
}

void Mp2550::configCommand(DialogWindow& dialog, std::int32_t id, std::int32_t notification) {
  if (notification != kNotifyClicked) return;
  switch (id) {
    case 109:
      settingsFromDialog(dialog);
      if (searchPrinter(dialog)) fiscal::FillPortCombo(dialog, fiscal::kPortCombo, portSettings());
      return;
    case 106:
      infoButton(dialog);
      return;
    default:
      return;
  }
}

}  // namespace kx::ecfmp2550
