// The case-blind order of Windows-1252 texts that type-0 keys follow, the
// order the Windows user locale gives (lstrcmpiA): letters by their base
// letter, accents and case deciding only between otherwise equal texts,
// hyphens and apostrophes weighed last, punctuation before digits before
// letters. Implemented here so that index files order the same on every
// host and cross between them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kx::kxdb {

// Compares two texts, each ending at its first NUL or at its length,
// whichever comes first. Answers <0, 0 or >0.
int compareText1252(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b,
                    std::size_t bLength);

}  // namespace kx::kxdb
