// The display window (dialog 2): the two lines and the column and row.
#include <array>

#include "simpanel.h"
#include "window.h"

namespace kx::simpanel {

using namespace kx::platform;

namespace {

constexpr std::array<DialogControl, 6> kControls = {{
    {kLine1, ControlKind::kStatic, "", 6, 6, 330, 10, 0},
    {kLine2, ControlKind::kStatic, "", 6, 18, 330, 10, 0},
    {200, ControlKind::kStatic, "X", 6, 34, 10, 10, 0},
    {kColumnField, ControlKind::kStatic, "", 18, 34, 24, 10, 0},
    {201, ControlKind::kStatic, "Y", 50, 34, 10, 10, 0},
    {kRowField, ControlKind::kStatic, "", 62, 34, 24, 10, 0},
}};

}  // namespace

const DialogTemplate kWindowTemplate = {2,  "Display de Vídeo", 342,
                                        50, kControls.data(),   kControls.size()};

}  // namespace kx::simpanel
