// A record whose every field shows where it came from, so a line can be
// read against its layout: the integer at offset o holds o, the double at o
// holds o + 0.25, the text at o reads "t<o>" (the one-byte slot at 129,
// read only for its first character, holds "q").
#pragma once
#include <cstring>
#include <string>

#include "kx/oplog/record_fields.h"

namespace kx::oplog::testing {

inline constexpr int kIntOffsets[] = {4,   8,   12,  16,  20,  24,  28,  32,  36,  132, 136,
                                      140, 144, 148, 152, 156, 160, 164, 168, 172, 176, 180,
                                      184, 188, 192, 196, 564, 568, 572, 576, 580, 809};
inline constexpr int kDoubleOffsets[] = {204, 212, 220, 228, 236, 244, 252, 260, 268, 276,
                                         284, 292, 300, 316, 324, 372, 380, 388, 396, 404,
                                         420, 428, 444, 452, 476, 484, 492, 548, 556};
// The text at 604 shares its slot with the one at 605, written after it: it
// reads "tt605".
inline constexpr int kTextOffsets[] = {61,  78,  95,  112, 129, 584, 604,
                                       605, 644, 664, 675, 773, 788, 813};

inline void fillTraceable(REGLOG& record, int type) {
  std::memset(&record, 0, sizeof record);
  setRecordInt(record, 0, type);
  for (const int o : kIntOffsets) setRecordInt(record, o, o);
  for (const int o : kDoubleOffsets) setRecordDouble(record, o, o + 0.25);
  // Texts go in offset order, so a longer slot never covers the next text.
  for (const int o : kTextOffsets) {
    const std::string text = o == 129 ? "q" : "t" + std::to_string(o);
    setRecordText(record, o, text, text.size() + 1);
  }
}

}  // namespace kx::oplog::testing
