#include <iterator>

#include "gen_module.h"
#include "settings_dialog.h"

namespace kx::oplog::genlog {
namespace {

using kx::platform::ControlKind;
using kx::platform::DialogControl;

constexpr DialogControl kControls[] = {
    kProductLine,
    formatLine("Formato de Gravação Genérico"),
    {kSettingKeys[kNoAudit].box, ControlKind::kCheckBox, " &NÃO Gerar Registros de Auditoria", 16,
     32, 208, 10, kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kSettingKeys[kInternalCode].box, ControlKind::kCheckBox, " &Usar Código Interno nas Vendas",
     16, 46, 208, 10, kx::platform::kCtlTabStop},
    {kSettingKeys[kCounter].box, ControlKind::kCheckBox, " &Incluir Contador de Registros", 16, 60,
     208, 10, kx::platform::kCtlTabStop},
    versionLine("Versão 1.03"),
    kOkButton,
    kCancelButton,
};

}  // namespace

const kx::platform::DialogTemplate kSettingsTemplate = {
    1, "Gravação de Log Formato Genérico", 240, 100, kControls, std::size(kControls)};

}  // namespace kx::oplog::genlog
