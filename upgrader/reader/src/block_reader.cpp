#include "kx/upgrader/block_reader.h"

#include <cstring>
#include <vector>

#include "kx/platform/calendar_days.h"
#include "kx/upgrader/package_error.h"

namespace kx::upgrader {
namespace {

std::uint32_t word32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

bool validStamp(unsigned day, unsigned month, unsigned year, unsigned hour, unsigned minute) {
  // Years run from 1 to 9999, as the date type the packager writes them from.
  if (month < 1 || month > 12 || day < 1 || year < 1 || year > 9999 || hour > 23 || minute > 59) {
    return false;
  }
  const auto back = kx::platform::civilFromDays(kx::platform::daysFromCivil(year, month, day));
  return back.day == day && back.month == month;
}

}  // namespace

PackageError invalidFile(const std::string& name) {
  if (name.empty()) return PackageError("Arquivo inv\xE1lido!");
  return PackageError("Arquivo \"" + name + "\" inv\xE1lido!");
}

BlockHeader readBlock(const PackageFormat& format, const BlockSource& source, const BlockSink& sink,
                      const std::string& fileName) {
  std::uint8_t raw[kBlockHeaderSize];
  std::size_t got = 0;
  while (got < kBlockHeaderSize) {
    const std::size_t n = source(raw + got, kBlockHeaderSize - got);
    if (n == 0) throw invalidFile(fileName);
    got += n;
  }
  std::uint8_t header[kBlockHeaderSize];
  std::memcpy(header, raw, sizeof header);
  Descrambler(format, header[0]).run(header + 1, kBlockHeaderSize - 1);

  BlockHeader out;
  for (int i = 0; i < 4; ++i) out.state[i] = word32(header + 1 + i * 4);
  std::memcpy(out.digest.data(), header + 17, out.digest.size());
  out.headerLength = header[36];
  out.kind = header[38];
  const unsigned day = header[39], month = header[40];
  const unsigned year = header[41] | unsigned{header[42]} << 8;
  const unsigned hour = header[43], minute = header[44];
  if (std::memcmp(header + 33, "asf", 3) != 0 || out.headerLength < 46 || out.kind < 1 ||
      out.kind > 99 || !validStamp(day, month, year, hour, minute)) {
    throw invalidFile(fileName);
  }
  out.stamp.year = static_cast<std::uint16_t>(year);
  out.stamp.month = static_cast<std::uint16_t>(month);
  out.stamp.day = static_cast<std::uint16_t>(day);
  out.stamp.hour = static_cast<std::uint16_t>(hour);
  out.stamp.minute = static_cast<std::uint16_t>(minute);

  Md5 digest(out.state);
  Descrambler payload(format, format.payloadSeed);
  std::vector<std::uint8_t> piece(kBlockPiece);
  // A header shorter than 48 bytes lets the payload start inside the bytes read.
  if (out.headerLength < kBlockHeaderSize) {
    const std::size_t n = kBlockHeaderSize - out.headerLength;
    std::memcpy(piece.data(), raw + out.headerLength, n);
    payload.run(piece.data(), n);
    digest.add(piece.data(), n);
    sink(piece.data(), n);
  }
  for (std::size_t skip = out.headerLength > kBlockHeaderSize ? out.headerLength - kBlockHeaderSize
                                                              : 0;
       skip > 0;) {
    const std::size_t n = source(piece.data(), skip);
    if (n == 0) throw invalidFile(fileName);
    skip -= n;
  }
  for (;;) {
    const std::size_t n = source(piece.data(), piece.size());
    if (n == 0) break;
    payload.run(piece.data(), n);
    digest.add(piece.data(), n);
    sink(piece.data(), n);
  }
  if (!digest.finishEquals(out.digest.data())) throw invalidFile(fileName);
  return out;
}

}  // namespace kx::upgrader
