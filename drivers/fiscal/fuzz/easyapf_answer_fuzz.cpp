// The Quattro Easy APF's answers (ecfeasyapf) through the "ESC ." exchange and
// command layer in the Quattro's variant and layout, on a fake port: see
// ifs_answer.cpp for the input and the oracles.
#include "ifs_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kx::fiscalfuzz::RunIfsAnswer(data, size, kx::ecfifs7000::kQuattroVariant,
                                      kx::ecfifs7000::kQuattroLayout);
}
