#include "std_dialog.h"

#include <iterator>

#include "settings_dialog.h"
#include "std_settings.h"

namespace kx::oplog::stdlog {
namespace {

using kx::platform::ControlKind;
using kx::platform::DialogControl;

constexpr std::int32_t kInternalCodeBox = kSettingKeys[kInternalCode].box;
constexpr std::int32_t kScrambleBox = kSettingKeys[kScramble].box;
constexpr std::int32_t kMirrorBox = kSettingKeys[kMirror].box;

constexpr DialogControl kControls[] = {
    {-1, ControlKind::kStatic, "Controlador de Gravação de Log de Operações do Terminal de Venda.",
     8, 6, 224, 8, kx::platform::kCtlCenter},
    formatLine("Formato Padrão Korvanix"),
    {kInternalCodeBox, ControlKind::kCheckBox, "&Gravar Código Interno nos Registros de Venda", 16,
     32, 208, 10, kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
    {kScrambleBox, ControlKind::kCheckBox, "Gerar &Log Criptografado", 16, 46, 208, 10,
     kx::platform::kCtlTabStop},
    {kMirrorBox, ControlKind::kCheckBox, "Efetuar &Espelhamento de LOG", 16, 60, 208, 10,
     kx::platform::kCtlTabStop},
    versionLine("Versão 1.12D"),
    {kx::platform::kIdOk, ControlKind::kDefaultButton, "Ok", 182, 78, 50, 14,
     kx::platform::kCtlGroup | kx::platform::kCtlTabStop},
};

}  // namespace

const kx::platform::DialogTemplate kSettingsTemplate = {
    1, "Gravação de Log Padrão Korvanix", 240, 100, kControls, std::size(kControls)};

}  // namespace kx::oplog::stdlog
