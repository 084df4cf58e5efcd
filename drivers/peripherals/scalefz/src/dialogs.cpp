// The configuration dialog and the scale search. The dialog edits a copy
// of the settings: only OK makes them the driver's (and writes them), so a
// search that found a scale and was then cancelled changes nothing.
#include <cstdio>

#include "kx/kxaux/comm.h"
#include "kx/peripherals/port_dialog.h"
#include "scalefz.h"
#include "search.h"

namespace kx::scalefz {
namespace {

using namespace kx::platform;
using namespace kx::peripherals;

// The three radio ids stay consecutive: refill passes the first and the last to checkRadio as a
// range.
enum : std::int32_t {
  kBp15Radio = 110,
  kMf30Radio = 111,
  kCsRadio = 112,
  kSearchButton = 120,
};

constexpr DialogControl kControls[] = {
    {201, ControlKind::kStatic, "&Porta:", 10, 10, 40, 8, 0},
    {kPortCombo, ControlKind::kComboBox, nullptr, 60, 8, 60, 80, kCtlTabStop},
    {202, ControlKind::kStatic, "&Velocidade:", 10, 26, 45, 8, 0},
    {kBaudCombo, ControlKind::kComboBox, nullptr, 60, 24, 60, 80, kCtlTabStop},
    {203, ControlKind::kGroupBox, " Modelo ", 130, 4, 80, 52, 0},
    {kBp15Radio, ControlKind::kRadioButton, "BP-&15", 138, 16, 60, 10, kCtlGroup | kCtlTabStop},
    {kMf30Radio, ControlKind::kRadioButton, "&MF-30", 138, 28, 60, 10, 0},
    {kCsRadio, ControlKind::kRadioButton, "Linha &CS", 138, 40, 60, 10, 0},
    {kSearchButton, ControlKind::kButton, "P&rocurar", 10, 44, 60, 14, kCtlGroup | kCtlTabStop},
    {kIdOk, ControlKind::kDefaultButton, "OK", 50, 66, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdCancel, ControlKind::kButton, "Cancelar", 110, 66, 50, 14, kCtlTabStop},
};
const DialogTemplate kConfigTemplate = {1,  "Balança Filizola", 220,
                                        86, kControls,          std::size(kControls)};

class ConfigDialog final : public DialogHandler {
 public:
  // Everything below edits working_; the driver's own settings change in the OK branch alone.
  explicit ConfigDialog(ScaleFz& driver) : driver_(driver), working_(driver.settings()) {}

  void onInit(DialogWindow& d) override { refill(d); }
  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t notification) override {
    if (id == kIdOk) {
      // The controls are read into the copy before it is handed to the driver, and writeSettings
      // comes last because it stores what the driver then holds.
      takeFields(d);
      driver_.settings() = working_;
      driver_.writeSettings();
      d.end(1);
    } else if (id == kIdCancel) {
      d.end(0);
    } else if (id == kSearchButton && notification == kNotifyClicked) {
      // The search starts from what the dialog shows now, so edits made since it opened are not
      // lost when refill redraws the fields after a find.
      takeFields(d);
      search(d);
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  void refill(DialogWindow& d) {
    fillPortFields(d, working_.commString, kAllBauds, false);
    // A stored model other than MF-30 or CS line, say 9, is shown as BP-15, and takeFields then
    // turns it into 1.
    const std::int32_t radio = working_.model == kMf30     ? kMf30Radio
                               : working_.model == kCsLine ? kCsRadio
                                                           : kBp15Radio;
    d.checkRadio(kBp15Radio, kCsRadio, radio);
  }
  void takeFields(DialogWindow& d) {
    working_.commString = portFieldsText(d, working_.commString, false);
    working_.model = d.isChecked(kMf30Radio) ? kMf30 : d.isChecked(kCsRadio) ? kCsLine : kBp15;
  }
  void search(DialogWindow& d) {
    // This call returns once a scale is found, the ports run out or the user cancels. A cancelled
    // search also comes back as not found and gets the same warning.
    const SearchResult found = searchScale(working_.commString, d.handle(), driver_);
    if (!found.found) {
      // The controls and the copy stay as they were, so the user can go on from the same choice.
      d.messageBox("Balança Não Encontrada !", "Filizola", kMbOk | kMbIconWarning);
      return;
    }
    // The found string carries the port and speed that answered, and the model comes from the form
    // of the answer. Both reach the driver when the user presses OK.
    working_.commString = found.commString;
    working_.model = found.model;
    refill(d);
    char text[128];
    // A longer string would be cut to fit the buffer, not overrun it.
    std::snprintf(text, sizeof text, "Balança Encontrada em %s !", found.commString.c_str());
    d.messageBox(text, "Filizola", kMbOk | kMbIconInformation);
  }

  ScaleFz& driver_;
  Settings working_;
};

}  // namespace

std::int32_t ScaleFz::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  // The reload must precede the dialog, whose constructor copies the settings.
  readSettings();
  ConfigDialog dialog(*this);
  const std::intptr_t result =
      runDialog(kConfigTemplate, dialog, module::ownerWindow(parentWindow));
  // Any result but the 1 that OK ends with, a cancel included, is reported as 0.
  return result == 1 ? 1 : 0;
}

}  // namespace kx::scalefz
