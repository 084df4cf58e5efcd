// The Sweda IFS-7000's answers (ecfifs7000) through its exchange and command
// layer on a fake port: see ifs_answer.cpp for the input and the oracles.
#include "ifs_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kx::fiscalfuzz::RunIfsAnswer(data, size, kx::ecfifs7000::kSwedaVariant,
                                      kx::ecfifs7000::kSwedaLayout);
}
