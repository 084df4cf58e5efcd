/*
 * Turns pad results into two-digit answers and assembles the track 1 text of a chip read; both
 * functions work from their arguments alone and keep no state between calls.
 */
#include <cstdio>

#include "eepad.h"

namespace kx::eepad {

Code resultCode(std::int32_t result) {
  if (result == -4) result = 9;
  if (result < 0) result = -result;
  // Without this step -100 would reduce to "00" and read as success.
  if (result != 0 && result % 100 == 0) result = 98;
  const unsigned value = static_cast<unsigned>(result % 100);
  return Code{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string builtTrack1(std::string_view bufferC, std::string_view bufferD, std::uint16_t kind,
                        std::uint16_t number36, std::uint16_t number38, std::uint8_t number40) {
  std::string track;
  if (!bufferD.empty()) {
    track += '^';
    track += bufferD;
    track += '^';
  }
  track += '\x04';
  track += "EE:";
  char numbers[48];
  // The widths cover each type's full range, so this part is 22 characters whatever the values,
  // such as 00012;00345;006;00003; in one read.
  std::snprintf(numbers, sizeof numbers, "%05u;%05u;%03u;%05u;", unsigned{number36},
                unsigned{number38}, unsigned{number40}, unsigned{kind});
  track += numbers;
  track += bufferC;
  // It never outgrows the pad library's own track 1 buffer.
  if (track.size() > kTrack1Size - 1) track.resize(kTrack1Size - 1);
  return track;
}

}  // namespace kx::eepad
