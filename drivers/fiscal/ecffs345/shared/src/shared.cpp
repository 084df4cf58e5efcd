/*
 * Holds what the Daruma drivers share: a COM port search, the receipts and payment mapping
 * dialogs, and the conversion of settings and day figures to and from profile keys. Both dialog
 * procedures load their controls from the caller's variables in onInit and write back only when OK
 * is clicked. Payment mappings travel as one number per entry, modality * 256 + submodality, in
 * the dialog and in the profile alike. Rates go through a reader passed in by the driver, so
 * nothing here talks to a printer's registers itself.
 */
#include "kx/daruma/shared.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "kx/fiscal/host_text.h"
#include "kx/fiscal/mapping_dialog.h"
#include "kx/fiscal/result_texts.h"

namespace kx::daruma {
namespace {

using namespace kx::platform;

constexpr std::size_t kDateDigits = 8;
constexpr std::int32_t kPaymentRows = 15;
constexpr std::int32_t kFirstPaymentEdit = 101;

constexpr DialogControl kReceiptsControls[] = {
    {101, ControlKind::kRadioButton, "&Não Imprimir Comprovantes", 10, 8, 160, 10,
     kCtlGroup | kCtlTabStop},
    {102, ControlKind::kRadioButton, "Vinculado a Leitura &X", 10, 20, 160, 10, 0},
    {1, ControlKind::kDefaultButton, "OK", 40, 40, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 100, 40, 50, 14, kCtlTabStop},
};

struct PaymentControls {
  // A label and two edits for each row, then the two buttons: 15 * 3 + 2 = 47 controls.
  DialogControl controls[kPaymentRows * 3 + 2];
  constexpr PaymentControls() : controls{} {
    constexpr const char* kLabels[kPaymentRows] = {
        "#&01:", "#&02:", "#&03:", "#&04:", "#&05:", "#&06:", "#&07:", "#&08:",
        "#&09:", "#1&0:", "#1&1:", "#1&2:", "#1&3:", "#1&4:", "#1&5:"};
    for (int row = 0; row < kPaymentRows; ++row) {
      // Rows are 14 units apart, so the last one (row 14, edits 129 and 130) sits at y = 204,
      // above the buttons at 222.
      const auto y = static_cast<std::int16_t>(8 + row * 14);
      controls[row * 3] = {300 + row, ControlKind::kStatic, kLabels[row], 8, y, 24, 8, 0};
      controls[row * 3 + 1] = {
          kFirstPaymentEdit + row * 2, ControlKind::kEdit, nullptr, 36, y, 30, 12,
          kCtlNumber | kCtlTabStop};
      controls[row * 3 + 2] = {
          kFirstPaymentEdit + row * 2 + 1, ControlKind::kEdit, nullptr, 70, y, 30, 12,
          kCtlNumber | kCtlTabStop};
    }
    controls[kPaymentRows * 3] = {1,  ControlKind::kDefaultButton, "OK", 10, 222, 44,
                                  14, kCtlGroup | kCtlTabStop};
    controls[kPaymentRows * 3 + 1] = {2,  ControlKind::kButton, "Cancelar", 58, 222, 44,
                                      14, kCtlTabStop};
  }
};
constexpr PaymentControls kPaymentControls;

// A number typed in an edit, or -1.
std::int32_t NumberIn(DialogWindow& dialog, std::int32_t id) {
  return kx::fiscal::DigitsIn(dialog, id).value_or(-1);
}

}  // namespace

const DialogTemplate kReceiptsTemplate = {
    11, "Comprovantes Não Fiscais", 190, 60, kReceiptsControls, std::size(kReceiptsControls)};
const DialogTemplate kPaymentsTemplate = {20,
                                          "Mapeamento das Formas de Pagamento",
                                          112,
                                          244,
                                          kPaymentControls.controls,
                                          std::size(kPaymentControls.controls)};

// Tries COM1 up to lastPort and stops at the first that opens. On success the driver keeps the
// settings of the port found; both failing exits put the earlier settings back.
bool PortSearch(fiscal::FiscalDriver& driver, DialogWindow& dialog,
                const std::function<bool()>& mfd, std::int32_t lastPort) {
  const std::string before = driver.portSettings();
  const std::size_t colon = before.find(':');
  // Everything from the colon on is kept: "COM1:9600,N,8,1" gives ":9600,N,8,1", and each try
  // changes only the COM number. Without a colon the bare port name is tried.
  const std::string tail = colon == std::string::npos ? std::string() : before.substr(colon);
  dialog.setBusy(true);
  for (std::int32_t n = 1; n <= lastPort; ++n) {
    driver.setPortSettings("COM" + std::to_string(n) + tail);
    if (driver.openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
      driver.closePort();
      dialog.setBusy(false);
      char text[64];
      std::snprintf(text, sizeof text, "Impressora Encontrada em COM%d: !", static_cast<int>(n));
      dialog.messageBox(text, "Impressora Ok", kMbOk | kMbIconInformation);
      return true;
    }
    // Asked only after an opening has failed; a yes ends the whole search, so the remaining ports
    // are not tried.
    if (mfd()) {
      dialog.setBusy(false);
      driver.setPortSettings(before);
      dialog.messageBox("Modelo de ECF com MFD não suportado por este Driver!", "Atenção",
                        kMbOk | kMbIconWarning);
      return false;
    }
  }
  dialog.setBusy(false);
  driver.setPortSettings(before);
  driver.ResultBox(dialog, fiscal::kPortNotFound);
  return false;
}

void ReceiptsDlgProc::onInit(DialogWindow& dialog) {
  // Zero selects the first choice and any other value the second, so an unexpected number from the
  // profile still leaves one button checked.
  dialog.checkRadio(101, 102, tipo_ == 0 ? 101 : 102);
}

void ReceiptsDlgProc::onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) {
  if (id == kIdOk) {
    tipo_ = dialog.isChecked(101) ? 0 : 1;
    dialog.end(1);
  } else if (id == kIdCancel) {
    dialog.end(0);
  }
}

void PaymentsDlgProc::onInit(DialogWindow& dialog) {
  for (std::int32_t row = 0; row < kPaymentRows; ++row) {
    // Rows count from 0 but the table is used from entry 1, and entry 0 is never shown. An entry
    // of 773 appears as 3 and 5, since 773 = 3 * 256 + 5.
    const std::int32_t entry = formas_[static_cast<std::size_t>(row + 1)];
    dialog.setText(kFirstPaymentEdit + row * 2, std::to_string((entry >> 8) & 0xFF).c_str());
    dialog.setText(kFirstPaymentEdit + row * 2 + 1, std::to_string(entry & 0xFF).c_str());
  }
}

void PaymentsDlgProc::onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) {
  if (id == kIdCancel) {
    dialog.end(0);
    return;
  }
  if (id != kIdOk) return;
  for (std::int32_t row = 0; row < kPaymentRows; ++row) {
    std::int32_t& entry = formas_[static_cast<std::size_t>(row + 1)];
    const std::int32_t modality = NumberIn(dialog, kFirstPaymentEdit + row * 2);
    // A modality in range rewrites the whole entry with submodality 0, which is why the
    // submodality is merged afterwards: 3 and 5 give 768, then 773. An empty edit reads as -1 and
    // changes nothing.
    if (modality >= 0 && modality <= 4) entry = modality * 256;
    const std::int32_t sub = NumberIn(dialog, kFirstPaymentEdit + row * 2 + 1);
    if (sub >= 0 && sub <= 98) entry = (entry & ~0xFF) | sub;
  }
  dialog.end(1);
}

DayState ReadDayState(const fiscal::ProfileSection& s) {
  DayState day;
  day.terminalAberto = s.getNumber("TerminalAberto", 0) != 0;
  const std::string gt = s.getString("GTInicial", "");
  // The amount is stored as text and brought back to whole cents, so "1234.567" loads as 1234.57.
  // Text that does not start with a number loads as 0.
  day.gtInicial = gt.empty() ? 0 : std::round(std::strtod(gt.c_str(), nullptr) * 100) / 100;
  day.nOrdemInicial = s.getNumber("NOrdemInicial", 0);
  day.nReducoes = s.getNumber("NReducoes", 0);
  return day;
}

// The open flag is not among these keys; saveDay hands it to writeDayState separately. The amount
// is written with two decimals, which is what ReadDayState rounds to.
fiscal::DayValues DayKeys(const DayState& day) {
  char gt[64];
  std::snprintf(gt, sizeof gt, "%.2lf", day.gtInicial);
  return {{"GTInicial", gt},
          {"NOrdemInicial", std::to_string(day.nOrdemInicial)},
          {"NReducoes", std::to_string(day.nReducoes)}};
}

std::int32_t LeAliquota(std::uint16_t index, double* out,
                        const std::function<const std::array<std::uint32_t, 16>*()>& readRates) {
  // Indexes count from 1. Those from 17 to 20 are accepted but have no entry in the table: they
  // give 0 without calling the reader.
  if (index < 1 || index > 20) return DRVRET_PARAMETRO;
  double value = 0;
  if (index <= 16) {
    const std::array<std::uint32_t, 16>* rates = readRates();
    if (rates == nullptr) return DRVRET_ERRO;
    // Rates are held in hundredths of a percent, so 1250 becomes 12.5.
    value = (*rates)[index - 1u] / 100.0;
  }
  // A null out still checks the index and reads the rates. The byte copy does not require the
  // caller's pointer to be aligned for a double.
  if (out != nullptr) std::memcpy(out, &value, sizeof value);
  return 0;
}

Settings ReadSettings(const kx::fiscal::ProfileSection& s) {
  Settings settings;
  settings.gaveta = s.getNumber("Gaveta", 0) != 0;
  settings.invertida = s.getNumber("Invertida", 0) != 0;
  settings.cheque = s.getNumber("Cheque", 1) != 0;
  settings.vendeEan = s.getNumber("VendeEAN", 0) != 0;
  settings.tipoVinculado = static_cast<std::uint16_t>(s.getNumber("TipoVinculado", 1));
  // With no mapping stored, modalities 1 to 4 map to themselves with submodality 0: 256, 512, 768
  // and 1024.
  if (s.getString("FormasPgto", "").empty()) {
    for (std::size_t i = 1; i <= 4; ++i) {
      settings.formasPgto[i] = static_cast<std::int32_t>(256 * i);
    }
  } else {
    const auto values = s.getNumbers("FormasPgto", settings.formasPgto.size());
    // Every entry is copied, zeros included, so getNumbers must hand back at least as many values
    // as it was asked for.
    for (std::size_t i = 0; i < settings.formasPgto.size(); ++i) {
      settings.formasPgto[i] = values[i];
    }
  }
  return settings;
}

void WriteSettings(const kx::fiscal::ProfileSection& s, const Settings& settings) {
  s.writeNumber("Gaveta", settings.gaveta ? 1 : 0);
  s.writeNumber("Invertida", settings.invertida ? 1 : 0);
  s.writeNumber("Cheque", settings.cheque ? 1 : 0);
  s.writeNumber("VendeEAN", settings.vendeEan ? 1 : 0);
  s.writeNumber("TipoVinculado", settings.tipoVinculado);
  s.writeNumbers("FormasPgto", {settings.formasPgto.begin(), settings.formasPgto.end()});
}

// Tests for digits, not for a real date: "00000001" passes. Null or short text is refused, and
// text after the eighth digit is ignored.
bool EightDigits(const char* text) {
  const std::string_view t = fiscal::hostText(text, kDateDigits + 1);
  if (t.size() < kDateDigits) return false;
  for (std::size_t i = 0; i < kDateDigits; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  return true;
}

}  // namespace kx::daruma
