/*
 * Finds the printer's port and shows what the printer reports about itself. SearchPrinter probes
 * ports through the driver and leaves its settings on the one that answered. ShowInformation opens
 * the device, runs a child dialog whose list is filled by the caller's function as it opens, and
 * closes the port afterwards, so the fill can talk to the printer. AddStatusLines writes the
 * status bytes, flags, dates and tax rates into such a list.
 */
#include "kx/ecfmp2550/info_dialog.h"

#include <cstdio>

#include "kx/ecfmp2550/bcd.h"
#include "kx/ecfmp2550/status.h"
#include "kx/fiscal/dialogs.h"

namespace kx::ecfmp2550 {
namespace {

using namespace kx::platform;

constexpr std::uint8_t kVarFlags = 17;
constexpr std::uint8_t kVarIntervention = 20;
constexpr std::uint8_t kVarClock = 23;
constexpr std::uint8_t kVarLastReduction = 26;
constexpr std::uint8_t kVarMovement = 27;

// Keeps a reference to the fill function, not a copy, so the function has to live until the dialog
// has ended; ShowInformation ensures this by running the dialog before it returns.
class InfoDlgProc final : public DialogHandler {
 public:
  explicit InfoDlgProc(const std::function<void(DialogWindow&)>& fill) : fill_(fill) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setBusy(true);
    fill_(dialog);
    dialog.setBusy(false);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel || id == kIdOk) dialog.end(id);
  }

 private:
  const std::function<void(DialogWindow&)>& fill_;
};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// Reads three BCD bytes; when they are no date, dashes take its place and the line still appears
// in the list.
std::string DateText(const std::uint8_t* bytes) {
  const auto d = BcdToDate(bytes);
  if (!d) return "--/--/----";
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u", d->day, d->month, d->year);
  return text;
}

}  // namespace

// Replaces what stands between the colon and the first comma: "COM1:19200,E,8,1" becomes
// "COM1:9600,E,8,1". Without a comma the result ends at the speed, and without a colon the text
// comes back unchanged.
std::string At9600(const std::string& settings) {
  const std::size_t colon = settings.find(':');
  if (colon == std::string::npos) return settings;
  const std::size_t comma = settings.find(',');
  return settings.substr(0, colon) + ":9600" +
         (comma != std::string::npos ? settings.substr(comma) : std::string());
}

bool SearchPrinter(fiscal::FiscalDriver& driver, DialogWindow& dialog) {
  dialog.setBusy(true);
  const std::string before = driver.portSettings();
  const std::size_t colon = before.find(':');
  // Everything from the colon on is kept for each port tried: "COM3:9600,E,8,1" is probed as
  // "COM1:9600,E,8,1", then COM2, up to COM7.
  const std::string rest = colon != std::string::npos ? before.substr(colon) : "";
  for (int n = 1; n <= 7; ++n) {
    driver.setPortSettings("COM" + std::to_string(n) + rest);
    if (driver.openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
      // The probe leaves the port open, so it is closed before the message waits for the user. The
      // settings stay on the port found.
      driver.closePort();
      dialog.setBusy(false);
      char text[64];
      std::snprintf(text, sizeof text, "Impressora Encontrada na COM%d: !", n);
      dialog.messageBox(text, "Atenção", kMbOk | kMbIconWarning);
      return true;
    }
  }
  // No port answered, so the last one tried must not remain in the settings.
  driver.setPortSettings(before);
  dialog.setBusy(false);
  dialog.messageBox(
      "Impressora Não Encontrada. Verifique se o Equipamento EstaLigado e Conectado Corretamente",
      "Atenção", kMbOk | kMbIconWarning);
  return false;
}

void ShowInformation(fiscal::FiscalDriver& driver, DialogWindow& dialog, const DialogTemplate& info,
                     const std::function<void(DialogWindow&)>& fill) {
  if (driver.openDevice(nullptr, fiscal::OpenPurpose::kProbe) != 0) {
    dialog.messageBox("Erro de Comunicação com o Dispositivo", "Erro", kMbOk | kMbIconWarning);
    return;
  }
  InfoDlgProc handler(fill);
  dialog.runChild(info, handler);
  driver.closePort();
}

void AddStatusLines(DialogWindow& dialog, Link& link, bool dayOpen,
                    const std::function<double(std::uint16_t)>& rate) {
  auto line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  // Both bytes are copied before the variable reads below send further commands, so the lines
  // describe one moment.
  const std::uint8_t st1 = link.st1(), st2 = link.st2();
  char text[64];
  line("ST 1:", Hex(st1));
  for (const auto& l : St1Lines(st1)) line("", l);
  line("ST 2:", Hex(st2));
  for (const auto& l : St2Lines(st2)) line("", l);
  std::uint8_t flags = 0;
  if (link.readVariable(kVarFlags, 1, &flags)) {
    line("Flags Fiscais:", Hex(flags));
    for (const auto& l : FlagLines(flags)) line("", l);
  }
  std::uint8_t intervention = 0;
  if (link.readVariable(kVarIntervention, 1, &intervention)) {
    std::snprintf(text, sizeof text, "0x%02X %s", intervention,
                  intervention == 0xAA ? "ATIVADA" : "Desativada");
    line("Intervenção:", text);
  }
  std::uint8_t clock[6] = {};
  if (link.readVariable(kVarClock, 6, clock)) {
    // The time follows the three date bytes: digits "1435" are shown as "14:35H". With any other
    // count of digits the time line is left out.
    const std::string hm = BcdDigits(clock + 3, 2);
    if (hm.size() == 4) {
      std::snprintf(text, sizeof text, "%.2s:%.2sH", hm.c_str(), hm.c_str() + 2);
      line("Hora Atual:", text);
    }
    line("Data Atual:", DateText(clock));
  }
  std::uint8_t date[3] = {};
  // The buffer serves two reads. Each line is added only after its own read succeeded, so the
  // first date cannot appear under the second label.
  if (link.readVariable(kVarLastReduction, 3, date)) line("Último Z:", DateText(date));
  if (link.readVariable(kVarMovement, 3, date)) line("Data Mov.:", DateText(date));
  line("Caixa Aberto:", dayOpen ? "SIM" : "Não");
  line("Alíquotas:", "");
  // Rates are numbered from 1, as the labels T01 to T15 show; a rate of 17.5 is printed as
  // "17.50%".
  for (std::uint16_t i = 1; i <= 15; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "T%02u", static_cast<unsigned>(i));
    std::snprintf(text, sizeof text, "%02.02lf%%", rate(i));
    line(label, text);
  }
}

}  // namespace kx::ecfmp2550
