#include "kx/fiscal/printer_buttons.h"

#include <iterator>

#include "kx/fiscal/driver.h"

namespace kx::fiscal {
namespace {

using namespace kx::platform;

constexpr std::size_t kDateCharacters = 9;

constexpr DialogControl kMemoryDatesControls[] = {
    {101, ControlKind::kStatic, "Data &Inicial (AAAAMMDD):", 10, 10, 100, 8, 0},
    {kMemoryStartEdit, ControlKind::kEdit, nullptr, 114, 8, 50, 12, kCtlNumber | kCtlTabStop},
    {103, ControlKind::kStatic, "Data &Final (AAAAMMDD):", 10, 26, 100, 8, 0},
    {kMemoryEndEdit, ControlKind::kEdit, nullptr, 114, 24, 50, 12, kCtlNumber | kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 30, 46, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 90, 46, 50, 14, kCtlTabStop},
};

constexpr DialogControl kClockControls[] = {
    {103, ControlKind::kStatic, "Hora:", 10, 10, 30, 8, 0},
    {kClockText, ControlKind::kStatic, nullptr, 44, 10, 40, 8, 0},
    {kDaylightButton, ControlKind::kButton, "Ativar &Horário de Verão", 10, 26, 120, 14,
     kCtlTabStop},
    {1, ControlKind::kDefaultButton, "&Fim", 140, 26, 40, 14, kCtlTabStop},
};

class MemoryDatesDlgProc final : public DialogHandler {
 public:
  explicit MemoryDatesDlgProc(MemoryDates& dates) : dates_(dates) {}
  void onInit(DialogWindow& dialog) override {
    dialog.limitText(kMemoryStartEdit, kDateCharacters - 1);
    dialog.limitText(kMemoryEndEdit, kDateCharacters - 1);
    dialog.setText(kMemoryStartEdit, dates_.start.c_str());
    dialog.setText(kMemoryEndEdit, dates_.end.c_str());
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdOk) {
      dates_.start = dialog.text(kMemoryStartEdit).substr(0, kDateCharacters);
      dates_.end = dialog.text(kMemoryEndEdit).substr(0, kDateCharacters);
      dialog.end(1);
    } else if (id == kIdCancel) {
      dialog.end(0);
    }
  }

 private:
  MemoryDates& dates_;
};

class InfoDlgProc final : public DialogHandler {
 public:
  explicit InfoDlgProc(const std::function<bool(DialogWindow&)>& fill) : fill_(fill) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setBusy(true);
    const bool filled = fill_(dialog);
    dialog.setBusy(false);
    if (!filled) dialog.end(0);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdOk || id == kIdCancel) dialog.end(1);
  }

 private:
  const std::function<bool(DialogWindow&)>& fill_;
};

class ClockDlgProc final : public DialogHandler {
 public:
  ClockDlgProc(FiscalDriver& driver, ClockPrinter& printer) : driver_(driver), printer_(printer) {}
  void onInit(DialogWindow& dialog) override { refresh(dialog); }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kIdOk || id == kIdCancel) {
      dialog.end(1);
      return;
    }
    if (id != kDaylightButton) return;
    const bool turnOn = dialog.text(kDaylightButton).rfind('D', 0) != 0;
    if (printer_.setDaylight(turnOn)) {
      refresh(dialog);
    } else {
      driver_.ResultBox(dialog, DRVRET_ERRO);
    }
  }

 private:
  void refresh(DialogWindow& dialog) {
    const std::optional<bool> daylight = printer_.showClock(dialog);
    if (!daylight) {
      driver_.ResultBox(dialog, DRVRET_NAOPRONTO);
      dialog.show(kDaylightButton, false);
      return;
    }
    dialog.enable(kDaylightButton, true);
    dialog.setText(kDaylightButton,
                   *daylight ? "Desativar &Horário de Verão" : "Ativar &Horário de Verão");
  }

  FiscalDriver& driver_;
  ClockPrinter& printer_;
};

}  // namespace

const DialogTemplate kMemoryDatesTemplate = {
    8, "Leitura da Memória Fiscal", 180, 66, kMemoryDatesControls, std::size(kMemoryDatesControls)};
const DialogTemplate kClockTemplate = {10, "Hora da Impressora", 190,
                                       48, kClockControls,       std::size(kClockControls)};

void MemoryReadingButton(FiscalDriver& driver, DialogWindow& dialog, MemoryDates& kept,
                         const std::function<std::int32_t(const char*, const char*)>& reading) {
  if (!driver.openForButton(dialog)) return;
  MemoryDatesDlgProc dates(kept);
  if (dialog.runChild(kMemoryDatesTemplate, dates) == 1) {
    dialog.setBusy(true);
    const std::int32_t r = reading(kept.start.empty() ? nullptr : kept.start.c_str(),
                                   kept.end.empty() ? nullptr : kept.end.c_str());
    dialog.setBusy(false);
    driver.ResultBox(dialog, r);
  }
  driver.closeForButton();
}

void InfoButton(FiscalDriver& driver, DialogWindow& dialog, const DialogTemplate& infoTemplate,
                const std::function<bool(DialogWindow&)>& fill, const OpenFailureNotice* notice) {
  if (!driver.openForButton(dialog, notice)) return;
  InfoDlgProc info(fill);
  dialog.runChild(infoTemplate, info);
  driver.closeForButton();
}

void ClockButton(FiscalDriver& driver, DialogWindow& dialog, ClockPrinter& printer) {
  if (!driver.openForButton(dialog)) return;
  ClockDlgProc clock(driver, printer);
  dialog.runChild(kClockTemplate, clock);
  driver.closeForButton();
}

}  // namespace kx::fiscal
