// The port search of the configuration dialog: a small modeless window
// ("Procurando ECF.") says which port is being tried and lets the
// technician stop; each port gets one try of the printer's open sequence.
#include <cstdio>
#include <string>

#include "elgin_driver.h"
#include "kx/fiscal/dialogs.h"

namespace kx::ecfelgin2 {
namespace {

using namespace kx::platform;

constexpr std::int32_t kStatusLine = 101;
constexpr std::int32_t kLastPort = 7;

constexpr DialogControl kSearchControls[] = {
    {kStatusLine, ControlKind::kStatic, "", 10, 10, 140, 8, kCtlCenter},
    {kIdCancel, ControlKind::kDefaultButton, "Cancelar", 55, 26, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kSearchTemplate = {4,  "Procurando ECF.", 160,
                                            46, kSearchControls,   std::size(kSearchControls)};

class SearchDlgProc final : public DialogHandler {
 public:
  explicit SearchDlgProc(fiscal::FiscalDriver& driver) : driver_(driver) {}
  void onInit(DialogWindow&) override {}
  void onCommand(DialogWindow&, std::int32_t id, std::int32_t) override {
    if (id == kIdCancel) cancelled = true;
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

  bool cancelled = false;

 private:
  fiscal::FiscalDriver& driver_;
};

// `settings` with its port replaced by COMn.
std::string onPort(const std::string& settings, std::int32_t n) {
  const std::string name = "COM" + std::to_string(n);
  const std::size_t colon = settings.find(':');
  return colon == std::string::npos ? name : name + settings.substr(colon);
}

}  // namespace

bool Elgin2::searchPrinter(DialogWindow& dialog) {
  const std::string before = portSettings();
  SearchDlgProc handler(*this);
  bool found = false;
  {
    ModelessDialog search(kSearchTemplate, handler, dialog.handle());
    for (std::int32_t n = 1; n <= kLastPort && !found; ++n) {
      setPortSettings(onPort(before, n));
      if (DialogWindow* w = search.window()) {
        char line[300];
        std::snprintf(line, sizeof line, "Verificando: %s", portSettings().c_str());
        w->setText(kStatusLine, line);
      }
      fiscal::PumpDialogMessages(&search);
      if (handler.cancelled) break;
      // A probe: one try per command, and the port is given back at once.
      if (openDevice(nullptr, fiscal::OpenPurpose::kProbe) == 0) {
        closePort();
        found = true;
      }
    }
  }
  if (found) {
    char text[64];
    std::snprintf(text, sizeof text, "ECF encontrada em %.4s", portSettings().c_str());
    dialog.messageBox(text, "Mensagem", kMbOk | kMbIconInformation);
    return true;
  }
  setPortSettings(before);
  dialog.messageBox(
      "ECF não encotrado! Certifique-se que a impressora está ligada e devidamente conectada!",
      "Mensagem", kMbOk | kMbIconWarning);
  return false;
}

}  // namespace kx::ecfelgin2
