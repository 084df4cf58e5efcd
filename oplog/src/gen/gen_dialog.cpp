#include <iterator>

#include "gen_module.h"

namespace kx::oplog::genlog {
namespace {

using kx::platform::ControlKind;
using kx::platform::DialogControl;

constexpr DialogControl kControls[] = {
    {-1, ControlKind::kStatic, "Controlador de Gravação de Log de Operações do Terminal de Venda",
     8, 6, 224, 8, kx::platform::kCtlCenter},
    {-1, ControlKind::kStatic, "Formato de Gravação Genérico", 8, 16, 224, 8,
     kx::platform::kCtlCenter},
    {kSettingKeys[kNoAudit].box, ControlKind::kCheckBox, " &NÃO Gerar Registros de Auditoria", 16,
     32, 208, 10, kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kSettingKeys[kInternalCode].box, ControlKind::kCheckBox, " &Usar Código Interno nas Vendas",
     16, 46, 208, 10, kx::platform::kCtlTabStop},
    {kSettingKeys[kCounter].box, ControlKind::kCheckBox, " &Incluir Contador de Registros", 16, 60,
     208, 10, kx::platform::kCtlTabStop},
    {-1, ControlKind::kStatic, "Versão 1.03", 8, 82, 100, 8, 0},
    {kx::platform::kIdOk, ControlKind::kDefaultButton, "Ok", 126, 78, 50, 14,
     kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kx::platform::kIdCancel, ControlKind::kButton, "Cancelar", 182, 78, 50, 14,
     kx::platform::kCtlTabStop},
};

}  // namespace

const kx::platform::DialogTemplate kSettingsTemplate = {
    1, "Gravação de Log Formato Genérico", 240, 100, kControls, std::size(kControls)};

}  // namespace kx::oplog::genlog
