// The driver's configuration (1) and about (7) dialogs.
#include <iterator>

#include "kx/fiscal/dialogs.h"
#include "sweda_driver.h"

namespace kx::ecfifs7000 {
namespace {

using namespace kx::platform;

constexpr DialogControl kConfigControls[] = {
    {100, ControlKind::kStatic, "P&orta:", 8, 10, 30, 8, 0},
    {101, ControlKind::kComboBox, nullptr, 40, 8, 50, 80, kCtlGroup | kCtlTabStop},
    {109, ControlKind::kButton, "&Procurar...", 100, 7, 70, 14, kCtlTabStop},
    {1, ControlKind::kDefaultButton, "OK", 20, 144, 50, 14, kCtlGroup | kCtlTabStop},
    {2, ControlKind::kButton, "Cancelar", 76, 144, 50, 14, kCtlTabStop},
    {901, ControlKind::kButton, "&Sobre...", 132, 144, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kConfigTemplate = {
    1,
    "Configuração da Impressora Fiscal IFS-7000/9000 V 1.00",
    200,
    166,
    kConfigControls,
    std::size(kConfigControls)};

constexpr DialogControl kAboutControls[] = {
    {100, ControlKind::kStatic, "Device Driver para Impressoras Fiscais Sweda", 10, 10, 200, 8, 0},
    {101, ControlKind::kStatic, "IFS-7000 e IFS-9000", 10, 22, 200, 8, 0},
    {1, ControlKind::kDefaultButton, "Ok", 85, 40, 50, 14, kCtlTabStop},
};
constexpr DialogTemplate kAboutTemplate = {7,  "Sobre o Device Driver", 220,
                                           62, kAboutControls,          std::size(kAboutControls)};

}  // namespace

const DialogTemplate& Sweda::configTemplate() const { return kConfigTemplate; }
const DialogTemplate& Sweda::aboutTemplate() const { return kAboutTemplate; }

}  // namespace kx::ecfifs7000
