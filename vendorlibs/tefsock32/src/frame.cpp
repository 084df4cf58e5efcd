/*
 * Lays a request out in one buffer: header fields at fixed offsets, then the payload, then an
 * optional scramble. The scramble has to run last, because it chains over finished bytes. It
 * starts at the terminal, so the length word stays plain and a receiver can still size the frame.
 */
#include "frame.h"

#include "kx/storeaccess/kxts_frame.h"
#include "kx/tefsock32/wire.h"
#include "scramble.h"

namespace kx::tefsock32 {

void putText(std::uint8_t* field, std::size_t width, const char* text) {
  std::size_t i = 0;
  if (text != nullptr) {
    for (; i < width && text[i] != '\0'; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
  }
  for (; i < width; ++i) field[i] = 0;
}

std::vector<std::uint8_t> buildFrame(const RequestFields& fields, const std::uint8_t* payload,
                                     std::uint16_t payloadLength, bool scrambled) {
  std::vector<std::uint8_t> frame(kHeaderSize + payloadLength);
  std::uint8_t* f = frame.data();
  // Ten payload bytes announce 40; 65505 reach 0xFFFF, and one more would wrap the cast.
  PutUint16(f + kOffLength, static_cast<std::uint16_t>(payloadLength + kLengthBase));
  PutUint16(f + kOffTerminal, fields.terminal);
  f[kOffType] = fields.type;
  f[kOffFunction] = fields.function;
  std::uint8_t establishment[8];
  putText(establishment, 8, fields.establishment);
  for (int i = 0; i < 8; ++i) f[kOffEstablishment + i] = establishment[i];
  // Repeats characters 6 to 8: "00000123" gives "123", and "001" gives three zeros.
  for (int i = 0; i < 3; ++i) f[kOffEstablishmentTail + i] = establishment[5 + i];
  f[kOffSequence] = fields.sequence;
  PutUint16(f + kOffValueA, fields.valueA);
  PutUint16(f + kOffValueB, fields.valueB);
  putText(f + kOffField8, 8, fields.field8);
  PutUint16(f + kOffPayloadLength, payloadLength);
  for (std::uint16_t i = 0; i < payloadLength; ++i) f[kHeaderSize + i] = payload[i];
  if (scrambled) scramble(f + kOffTerminal, frame.size() - kOffTerminal);
  return frame;
}

}  // namespace kx::tefsock32
