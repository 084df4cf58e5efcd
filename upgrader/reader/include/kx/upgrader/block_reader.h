// One scrambled, digest-guarded block of a package (TOstranaRES): a 48-byte
// header, then the payload up to the block's end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kx/platform/file.h"
#include "kx/upgrader/md5.h"
#include "kx/upgrader/package_format.h"

namespace kx::upgrader {

inline constexpr std::size_t kBlockHeaderSize = 48;
inline constexpr std::size_t kBlockPiece = 0xF800;

struct BlockHeader {
  Md5State state{};
  Md5Digest digest{};
  std::uint8_t headerLength = 0;
  std::uint8_t kind = 0;
  kx::platform::CalendarTime stamp;  // seconds 0
};

// Reads up to `length` raw bytes; answers how many (0 at the end).
using BlockSource = std::function<std::size_t(std::uint8_t* buffer, std::size_t length)>;
// Takes each descrambled piece of the payload; throws to stop.
using BlockSink = std::function<void(const std::uint8_t* data, std::size_t length)>;

// Reads and checks a whole block; throws PackageError naming `fileName` on
// any defect. The sink may have received pieces of a block that then fails.
BlockHeader readBlock(const PackageFormat& format, const BlockSource& source, const BlockSink& sink,
                      const std::string& fileName);

}  // namespace kx::upgrader
