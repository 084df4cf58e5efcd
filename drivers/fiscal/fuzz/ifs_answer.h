// Any bytes as the answers of a printer of the "ESC ." family, read by the
// exchange and command layer of ecfifs7000's printer library in one
// printer's row of its variant and layout (the Sweda IFS-7000, the Quattro
// Easy APF): see ifs_answer.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kx/ecfifs7000/command_layer.h"
#include "kx/ecfifs7000/protocol.h"

namespace kx::fiscalfuzz {

int RunIfsAnswer(const std::uint8_t* data, std::size_t size, const kx::ecfifs7000::Variant& variant,
                 const kx::ecfifs7000::Layout& layout);

}  // namespace kx::fiscalfuzz
