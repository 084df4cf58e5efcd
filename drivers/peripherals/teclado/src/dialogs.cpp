// The configuration dialog: the key table file.
#include <array>

#include "kx/peripherals/port_dialog.h"
#include "kx/platform/dialog.h"
#include "teclado.h"

namespace kx::teclado {
namespace {

using namespace kx::platform;

enum : std::int32_t { kPathEdit = 101, kAbout = 102, kBrowse = 103 };

constexpr std::array<DialogControl, 6> kControls = {{
    {100, ControlKind::kStatic, "&Tabela de teclado:", 8, 10, 200, 10, 0},
    {kPathEdit, ControlKind::kEdit, "", 8, 22, 166, 12, kCtlTabStop},
    {kBrowse, ControlKind::kButton, "&Procurar...", 178, 21, 50, 14, kCtlTabStop},
    {kAbout, ControlKind::kButton, "&Sobre...", 8, 44, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdOk, ControlKind::kDefaultButton, "OK", 122, 44, 50, 14, kCtlGroup | kCtlTabStop},
    {kIdCancel, ControlKind::kButton, "Cancelar", 178, 44, 50, 14, kCtlTabStop},
}};
const DialogTemplate kConfigTemplate = {1,  "Mapeamento de Teclado", 236,
                                        66, kControls.data(),        kControls.size()};

// Edits the path of the table file. Browsing only fills the field; OK loads the table first and
// saves the path after that, so a table refused here never becomes the setting.
class ConfigDialog final : public DialogHandler {
 public:
  // The path in use is copied when the dialog is built, so later loadTable calls cannot change
  // what Cancel goes back to.
  explicit ConfigDialog(Teclado& driver) : driver_(driver), oldPath_(driver.tablePath()) {}

  void onInit(DialogWindow& d) override {
    d.setText(kPathEdit, oldPath_.c_str());
    // Table holds 79 characters.
    d.limitText(kPathEdit, static_cast<std::uint32_t>(kMaxTablePath));
  }

  void onCommand(DialogWindow& d, std::int32_t id, std::int32_t) override {
    switch (id) {
      case kAbout:
        peripherals::showAbout(d, "Mapeamento de Teclado");
        break;
      case kBrowse:
        browse(d);
        break;
      case kIdOk: {
        std::string path = d.text(kPathEdit);
        // Holds the path to the same limit whatever the field returns, before it reaches
        // loadTable.
        if (path.size() > kMaxTablePath) path.resize(kMaxTablePath);
        // The setting changes only for a table that loads: a refused one
        // keeps the dialog open with the reason in the error log.
        if (!driver_.loadTable(path)) {
          // Remembered until the dialog closes, so that Cancel knows the tables were touched.
          refused_ = true;
          return;
        }
        driver_.writeSettings(false);
        d.end(1);
        break;
      }
      case kIdCancel:
        // A refused try emptied the tables: the table in use comes back.
        if (refused_) driver_.loadTable(oldPath_);
        d.end(0);
        break;
      default:
        break;
    }
  }
  void trace(const char* line) noexcept override { driver_.trace(line); }

 private:
  void browse(DialogWindow& d) {
    std::string path;
    // Leaving the file chooser without a file keeps the field as it was.
    if (!chooseOpenFile(d.handle(), kFilters, "kbd", &path)) return;
    if (path.size() > kMaxTablePath) {
      // Cut, it would name another file.
      d.messageBox(
          "O caminho da tabela tem mais de 79 caracteres. Copie a tabela para uma pasta de "
          "caminho mais curto.",
          "Mapeamento de Teclado", kMbOk | kMbIconWarning);
      return;
    }
    d.setText(kPathEdit, path.c_str());
  }

  // Pairs of label and pattern, each ended by a NUL, with an empty string closing the list. The
  // last written \0 ends the final pattern and the literal's own terminator makes the empty
  // string, so that last \0 must stay.
  static constexpr const char kFilters[] = "Tabela de Teclado (*.kbd)\0*.kbd\0Todos (*.*)\0*.*\0";

  Teclado& driver_;
  std::string oldPath_;
  bool refused_ = false;
};

}  // namespace

std::int32_t Teclado::onConfigure(std::uint32_t, DRVPARAM parentWindow) {
  ConfigDialog dialog(*this);
  const std::intptr_t result =
      runDialog(kConfigTemplate, dialog, kx::module::ownerWindow(parentWindow));
  // OK ends the dialog with 1; any other result, Cancel's 0 included, is reported as 0.
  return result == 1 ? 1 : 0;
}

}  // namespace kx::teclado
