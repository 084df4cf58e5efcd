#include <iterator>

#include "bo_module.h"
#include "settings_dialog.h"

namespace kx::oplog::bolog {
namespace {

using kx::platform::ControlKind;
using kx::platform::DialogControl;

constexpr DialogControl kControls[] = {
    kProductLine,
    formatLine("Formato Retaguarda de Loja"),
    {kSettingKeys[kBarcodes].box, ControlKind::kCheckBox, "&Gravar Código de Barras nos Itens", 16,
     32, 208, 10, kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kSettingKeys[kMirror].box, ControlKind::kCheckBox, "&Efetuar Espelhamento de LOG", 16, 46, 208,
     10, kx::platform::kCtlTabStop},
    versionLine("Versão 1.05"),
    kOkButton,
    kCancelButton,
};

}  // namespace

const kx::platform::DialogTemplate kSettingsTemplate = {
    1, "Gravação de Log Formato Retaguarda de Loja", 240, 100, kControls, std::size(kControls)};

}  // namespace kx::oplog::bolog
