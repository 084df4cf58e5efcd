#include <iterator>

#include "bo_module.h"

namespace kx::oplog::bolog {
namespace {

using kx::platform::ControlKind;
using kx::platform::DialogControl;

constexpr DialogControl kControls[] = {
    {-1, ControlKind::kStatic, "Controlador de Gravação de Log de Operações do Terminal de Venda",
     8, 6, 224, 8, kx::platform::kCtlCenter},
    {-1, ControlKind::kStatic, "Formato Retaguarda de Loja", 8, 16, 224, 8,
     kx::platform::kCtlCenter},
    {kSettingKeys[kBarcodes].box, ControlKind::kCheckBox, "&Gravar Código de Barras nos Itens", 16,
     32, 208, 10, kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kSettingKeys[kMirror].box, ControlKind::kCheckBox, "&Efetuar Espelhamento de LOG", 16, 46, 208,
     10, kx::platform::kCtlTabStop},
    {-1, ControlKind::kStatic, "Versão 1.05", 8, 82, 100, 8, 0},
    {kx::platform::kIdOk, ControlKind::kDefaultButton, "Ok", 126, 78, 50, 14,
     kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kx::platform::kIdCancel, ControlKind::kButton, "Cancelar", 182, 78, 50, 14,
     kx::platform::kCtlTabStop},
};

}  // namespace

const kx::platform::DialogTemplate kSettingsTemplate = {
    1, "Gravação de Log Formato Retaguarda de Loja", 240, 100, kControls, std::size(kControls)};

}  // namespace kx::oplog::bolog
