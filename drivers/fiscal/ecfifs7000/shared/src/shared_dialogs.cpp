/*
 * Fits the generic dialogs of kx::fiscal to a printer reached through a DriverLink. The clock,
 * information and memory reading buttons pass fiscal a callback or a small object that does the
 * printer's part. The port search drives the frame itself, while the receipt and payment mapping
 * dialogs only edit the caller's settings, which change on OK alone. Callbacks and handlers hold
 * references, so the link, dialog or map behind them must outlive their use.
 */
#include "kx/ecfifs7000/shared_dialogs.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "kx/driverproc.h"
#include "kx/fiscal/dialogs.h"
#include "kx/fiscal/mapping_dialog.h"
#include "kx/fiscal/result_texts.h"

namespace kx::ecfifs7000 {
namespace {

using namespace kx::platform;

constexpr unsigned kDaylightCommand = 36;

// The clock dialog's printer: the time of the full status and command 36,
// at this printer's field positions.
class LayoutClock final : public fiscal::ClockPrinter {
 public:
  explicit LayoutClock(DriverLink& link) : link_(link) {}
  std::optional<bool> showClock(DialogWindow& dialog) override {
    CommandLayer& layer = link_.layer();
    const Protocol& p = link_.protocol();
    if (!layer.fullStatus()) return std::nullopt;
    // The time follows the six characters of the date: hours at date + 6, minutes at date + 8.
    const std::size_t time = layer.layout().date + 6;
    char text[16];
    std::snprintf(text, sizeof text, "%.2s:%.2s", p.text(time, 2).c_str(),
                  p.text(time + 2, 2).c_str());
    dialog.setText(fiscal::kClockText, text);
    return p.at(layer.layout().dst) == 'S';
  }
  bool setDaylight(bool on) override {
    Protocol& p = link_.protocol();
    // An exchange can succeed and the printer still refuse the command, so both have to hold.
    return p.command(kDaylightCommand, on ? "S" : "N") && p.done();
  }

 private:
  DriverLink& link_;
};

// False only when the registers cannot be read, once the result box has said so. A failed full
// status or an unreadable tax table just leaves its lines out.
bool FillInfo(DriverLink& link, DialogWindow& dialog) {
  Protocol& p = link.protocol();
  CommandLayer& layer = link.layer();
  const Layout& at = layer.layout();
  p.invalidateCache();
  if (!layer.readRegisters(false)) {
    link.frame().ResultBox(dialog, DRVRET_ERRO);
    return false;
  }
  const InfoLine line = [&dialog](const char* label, const std::string& value) {
    fiscal::AddInfoLine(dialog, kInfoList, label, value.c_str());
  };
  line("Modelo:", std::string(1, layer.registers().model));
  const std::string fiscalDate = layer.registers().fiscalDate;
  if (layer.fullStatus()) {
    // These fields are cut from the answer the protocol holds, so they are listed before moreInfo
    // and taxSlot, which may run exchanges of their own.
    line("Data:", p.text(at.date, 6));
    line("Hora:", p.text(at.date + 6, 4));
    line("Caixa:", p.text(at.cashier, 3));
    line("H.Verão:", p.at(at.dst) == 'S' ? "Sim" : "Não");
    if (p.at(at.errorFlag) == '@') line("Erro:", p.text(at.errorText, at.errorLength));
    const char reduction = p.at(at.day);
    line("Estado:", reduction == 'S'   ? "Redução Efetuada"
                    : reduction == 'N' ? "Redução Não Efetuada"
                                       : "Redução Obrigatória");
    line("Modo:", p.text(at.docName, 8));
  }
  line("Data Fiscal:", fiscalDate);
  link.moreInfo(line);
  TaxSlot slot;
  // Slot 0 is tried first so that an unreadable table shows no heading; the loop then starts again
  // from slot 0 and ends at the first slot that fails.
  if (link.taxSlot(0, &slot)) {
    line("Alíquotas:", "");
    bool any = false;
    for (std::size_t i = 0; i < CommandLayer::kTaxSlots && link.taxSlot(i, &slot); ++i) {
      if (slot.percent == 0) continue;
      any = true;
      char value[16];
      // The rate is in hundredths of a percent: 1750 gives "17,50" and 500 gives "05,00".
      std::snprintf(value, sizeof value, "%02u,%02u", slot.percent / 100 % 100, slot.percent % 100);
      line(slot.code.c_str(), value);
    }
    if (!any) line("", "Nenhuma Alíquota Configurada");
  }
  return true;
}

// Dialog 12: the check box, a note, then 27 rows of modality, submodality
// and the printer's payment code.
constexpr std::int32_t kMappingRows = 27;
using fiscal::kUseMapping;
using fiscal::MappingEdit;

constexpr auto kMappingControls = fiscal::MappingControls<kMappingRows>(
    {.top = 46, .buttons = 246},
    std::array<DialogControl, 1>{{{1200, ControlKind::kStatic,
                                   "Defina quais as Modalidades de Pagamento de Impressora devem "
                                   "ser utilizadas em função das Modalidades/Subtipos de "
                                   "pagamentos configuradas no Sistema Korvanix.",
                                   8, 18, 254, 24, 0}}});
constexpr DialogTemplate kMappingTemplate = fiscal::MappingTemplate(kMappingControls, 270, 266);

class PaymentMapDlgProc final : public DialogHandler {
 public:
  explicit PaymentMapDlgProc(PaymentMap& map) : map_(map) {}
  void onInit(DialogWindow& dialog) override {
    dialog.setChecked(kUseMapping, map_.use);
    for (std::int32_t r = 0; r < kMappingRows; ++r) {
      const auto i = static_cast<std::size_t>(r);
      // A row holds the modality in its high byte and the submodality in its low one: 770 shows as
      // 3 and 2.
      fiscal::ShowMappingRow(dialog, r, (map_.rows[i] >> 8) & 0xFF, map_.rows[i] & 0xFF,
                             map_.codes[i]);
    }
    // Goes through onCommand as a click would, so the grid starts enabled or disabled to match the
    // check box.
    dialog.postCommand(kUseMapping);
  }
  void onCommand(DialogWindow& dialog, std::int32_t id, std::int32_t) override {
    if (id == kUseMapping) {
      fiscal::EnableMappingGrid(dialog, kMappingRows, dialog.isChecked(kUseMapping));
    } else if (id == kIdCancel) {
      dialog.end(0);
    } else if (id == kIdOk) {
      // A row with an entry that is not a number in range keeps what it had.
      for (std::int32_t r = 0; r < kMappingRows; ++r) {
        const auto modality = NumberIn(dialog, MappingEdit(r, 0), 255);
        const auto sub = NumberIn(dialog, MappingEdit(r, 1), 255);
        const auto code = NumberIn(dialog, MappingEdit(r, 2), 99);
        if (!modality || !sub || !code) continue;
        const auto i = static_cast<std::size_t>(r);
        // The limit of 255 keeps the submodality from running into the modality: 3 and 2 become 3
        // * 256 + 2 = 770.
        map_.rows[i] = *modality * 256 + *sub;
        map_.codes[i] = *code;
      }
      map_.use = dialog.isChecked(kUseMapping);
      dialog.end(1);
    }
  }

 private:
  PaymentMap& map_;
};

}  // namespace

// A number above `max` counts as no entry and is not cut down to it: 100 with a limit of 99 gives
// nothing.
std::optional<std::int32_t> NumberIn(DialogWindow& dialog, std::int32_t id, std::int32_t max) {
  const auto n = fiscal::DigitsIn(dialog, id);
  if (!n || *n > max) return std::nullopt;
  return n;
}

void MemoryReadingButton(DriverLink& link, DialogWindow& dialog) {
  fiscal::MemoryReadingButton(link.frame(), dialog, link.memoryDates(),
                              [&link](const char* start, const char* end) {
                                return FiscalMemoryReading(link.protocol(), start, end);
                              });
}

void ClockButton(DriverLink& link, DialogWindow& dialog) {
  LayoutClock clock(link);
  fiscal::ClockButton(link.frame(), dialog, clock);
}

void InfoButton(DriverLink& link, DialogWindow& dialog, const DialogTemplate& infoTemplate) {
  fiscal::InfoButton(link.frame(), dialog, infoTemplate,
                     [&link](DialogWindow& info) { return FillInfo(link, info); });
}

void PortSearchButton(DriverLink& link, DialogWindow& dialog, std::int32_t lastPort) {
  fiscal::FiscalDriver& driver = link.frame();
  driver.settingsFromDialog(dialog);
  // Taken after the dialog's settings are applied, so a search that finds nothing goes back to
  // what the dialog shows, not to what the driver had earlier.
  const std::string before = driver.portSettings();
  dialog.setBusy(true);
  // The port is written as a single digit, so the search ends at 9 even when `lastPort` is higher.
  for (std::int32_t n = 1; n <= lastPort && n <= 9; ++n) {
    // The port is the fourth character of "COMn:...".
    std::string tried = before.size() >= 4 ? before : std::string("COM1");
    tried[3] = static_cast<char>('0' + n);
    driver.setPortSettings(tried);
    if (driver.openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
      // Only the port is let go; the driver keeps the settings that answered.
      driver.closePort();
      dialog.setBusy(false);
      fiscal::FillPortCombo(dialog, fiscal::kPortCombo, tried);
      return;
    }
  }
  dialog.setBusy(false);
  driver.setPortSettings(before);
  driver.ResultBox(dialog, fiscal::kPortNotFound);
}

void ReceiptsButton(DialogWindow& dialog, ReceiptChoice& choice) {
  fiscal::ReceiptSettings receipts;
  receipts.kind = choice.kind;
  receipts.title = choice.title;
  receipts.modality = choice.modality;
  fiscal::ReceiptsDlgProc proc(receipts);
  // The dialog edits a copy, so any result but 1 leaves `choice` as it was.
  if (dialog.runChild(fiscal::kReceiptsTemplate, proc) == 1) {
    choice.kind = static_cast<std::uint16_t>(receipts.kind);
    choice.title = static_cast<std::uint16_t>(receipts.title);
    choice.modality = static_cast<std::uint16_t>(receipts.modality);
  }
}

void PaymentMapButton(DialogWindow& dialog, PaymentMap& map) {
  // The handler writes the map itself, and only on OK, so the dialog's result is not needed here.
  PaymentMapDlgProc mapping(map);
  dialog.runChild(kMappingTemplate, mapping);
}

}  // namespace kx::ecfifs7000
