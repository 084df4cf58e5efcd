/*
 * Builds update packages and zip archives byte by byte in memory, so that tests can have
 * well-formed ones or ones with a chosen defect. A package is two length words followed by two
 * blocks, one for the information text and one for the zip, both made by the same block builder.
 * Each block pairs a scrambled header, which holds a digest of the plain payload, with the
 * scrambled payload. Numbers are written low byte first throughout, and the order of the writes is
 * the file layout.
 */
#include "kxp_packager.h"

#include <array>

#include "kx/upgrader/md5.h"

namespace kx::testing {
namespace {

using kx::upgrader::Md5;
using kx::upgrader::Md5State;

// Low byte first, and bits above the sixteenth are dropped: 0x0800 becomes the bytes 00 08.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The usual zip CRC-32, one table lookup per byte. The table is built once, on first use; empty
// data gives 0, because the starting value and the final inversion cancel out.
std::uint32_t crc32Of(const std::string& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) crc = table[(crc ^ c) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::string buildBlock(const kx::upgrader::PackageFormat& format, const std::string& payload,
                       const BlockOptions& options) {
  // The digest starts from a state derived from the seed instead of MD5's standard one, so the
  // header must carry these four words for a reader to repeat the calculation.
  const Md5State state = {options.stateSeed, options.stateSeed * 3u + 1u,
                          options.stateSeed ^ 0x5A5A5A5Au, ~options.stateSeed};
  Md5 md5(state);
  // Hashed before scrambling, so the digest matches only the unscrambled payload.
  md5.add(payload.data(), payload.size());
  const auto digest = md5.finish();

  std::string header(48, '\0');
  // The first byte seeds the header's scrambler and therefore stays readable itself; the default
  // seed 0x1234567 gives 0x67.
  header[0] = static_cast<char>(options.stateSeed & 0xFF);
  for (int i = 0; i < 4; ++i) {
    // State words go low byte first into bytes 1 to 16; the digest follows in 17 to 32.
    for (int j = 0; j < 4; ++j) header[1 + i * 4 + j] = static_cast<char>(state[i] >> (8 * j));
  }
  for (int i = 0; i < 16; ++i) header[17 + i] = static_cast<char>(digest[i]);
  // The magic needs at least three characters: a shorter one would shrink the header and shift
  // every field after it.
  header.replace(33, 3, options.magic.substr(0, 3));
  header[36] = static_cast<char>(options.headerLength);
  header[38] = static_cast<char>(options.kind);
  header[39] = static_cast<char>(options.day);
  header[40] = static_cast<char>(options.month);
  header[41] = static_cast<char>(options.year & 0xFF);
  header[42] = static_cast<char>((options.year >> 8) & 0xFF);
  header[43] = static_cast<char>(options.hour);
  header[44] = static_cast<char>(options.minute);
  kx::upgrader::Scrambler(format, static_cast<std::uint8_t>(header[0]))
      .run(reinterpret_cast<std::uint8_t*>(header.data()) + 1, 47);

  // The payload starts headerLength bytes into the block: padding after a
  // long header, the header's last bytes overlaid by a short one.
  std::string scrambled = payload;
  kx::upgrader::Scrambler(format, format.payloadSeed)
      .run(reinterpret_cast<std::uint8_t*>(scrambled.data()), scrambled.size());
  // With 60, twelve zero bytes go between header and payload; with 40, the payload starts right
  // after the header's first 40 bytes.
  const auto length = static_cast<std::size_t>(options.headerLength);
  if (length >= header.size())
    return header + std::string(length - header.size(), '\0') + scrambled;
  return header.substr(0, length) + scrambled;
}

std::string buildPackage(const kx::upgrader::PackageFormat& format, const std::string& infoText,
                         const std::string& zip, const PackageOptions& options) {
  const std::string info = buildBlock(format, infoText, options.info);
  const std::string data = buildBlock(format, zip, options.data);
  std::uint32_t first = 0, second = 0;
  // The length words describe the information block's real size, header included, unless the test
  // states another one.
  kx::upgrader::lengthWordsFor(
      format, options.statedInfoLength.value_or(static_cast<std::uint32_t>(info.size())),
      options.firstWord, &first, &second);
  std::string words;
  put32(words, first);
  put32(words, second);
  // A truncated package ends inside the length words, without any block: 5 leaves the first word
  // and one byte of the second.
  if (options.lengthWordBytes < 8) return words.substr(0, options.lengthWordBytes);
  return words + info + data;
}

std::string infoText(const std::string& idVersao, const std::string& descricao) {
  std::string text = "IdVersao=" + idVersao + "\r\nIdVersaoMinima=" + idVersao +
                     "\r\nOpcoes=5\r\nScriptInicial=\r\nScriptFinal=\r\n";
  if (!descricao.empty()) text += "Descricao=" + descricao + "\r\n";
  text += "MsgOperador=Atualize^e reinicie\r\n";
  return text;
}

// Writes each entry's local header and data while collecting the central directory on the side,
// then appends that directory and the end record. An empty list gives just the 22-byte end record.
std::string buildZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  for (const ZipEntry& entry : entries) {
    // Taken before the local header is written, since the directory must point at that header.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const unsigned flags = (entry.encrypted ? 0x0001u : 0u) | (entry.utf8 ? 0x0800u : 0u);
    // DOS time counts in two-second steps, so an odd second is rounded down; 14:20:40 becomes
    // 0x7294.
    const unsigned time = (entry.hour << 11) | (entry.minute << 5) | (entry.second / 2);
    // Years count from 1980, so earlier ones do not fit; 2026-11-05 becomes 0x5D65.
    const unsigned date = ((entry.year - 1980) << 9) | (entry.month << 5) | entry.day;
    std::uint32_t crc = crc32Of(entry.data);
    // One flipped bit makes the stored checksum differ from the data's, in both headers alike. The
    // encrypted option likewise touches only its flag; the data stays plain.
    if (entry.badCrc) crc ^= 0x00010000u;
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    // Fields that the local and central headers share, kept in one place so that the two cannot
    // disagree.
    auto common = [&](std::string& s) {
      put16(s, 20);  // version needed
      put16(s, flags);
      put16(s, 0);  // stored
      put16(s, time);
      put16(s, date);
      put32(s, crc);
      put32(s, size);
      put32(s, size);
      put16(s, static_cast<unsigned>(entry.name.size()));
      put16(s, 0);  // extra
    };
    put32(out, 0x04034b50u);
    common(out);
    out += entry.name;
    out += entry.data;
    put32(central, 0x02014b50u);
    put16(central, 20);  // made by
    common(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += entry.name;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50u);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, centralOffset);
  put16(out, 0);
  return out;
}

}  // namespace kx::testing
