/*
 * Builds the 44-byte header that starts an index file, and recognises such a header by the number
 * at offset 42 alone, without comparing the signature text.
 */
#include "index_format.h"

#include <cstring>

namespace kx::kxdb {

namespace {
constexpr char kIndexSignature[] = "Arquivo de Indexacao\r\n";
}

std::array<std::uint8_t, kIndexHeaderSize> encodeIndexHeader() {
  std::array<std::uint8_t, kIndexHeaderSize> header{};
  std::memcpy(header.data(), kIndexSignature, sizeof kIndexSignature - 1);
  header[22] = 0x1A;
  header[41] = 0x01;
  putU16(header.data() + 42, kIndexMagic);
  return header;
}

bool indexHeaderValid(const std::uint8_t* header) { return getU16(header + 42) == kIndexMagic; }

}  // namespace kx::kxdb
