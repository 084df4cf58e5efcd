// The package format's shared choices: the length encoding and the chained
// byte scrambler. The packager and the updater must agree on them; they are
// a format, not protection. Built-in defaults, or section "Pacote" of
// upgrader32.ini beside the updater.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::upgrader {

struct PackageFormat {
  std::uint32_t lengthKey = 0x4B583257u;  // subtracted from the second length word
  std::uint8_t xorKey = 0xA7;
  std::uint8_t addKey = 0x3D;
  std::uint8_t payloadSeed = 0x5C;  // chain value before a payload's first byte

  // The format of section "Pacote" of `iniPath` ("ChaveTamanho", "ChaveXor",
  // "ChaveSoma", "Semente"; decimal or 0x hexadecimal); a key that is missing
  // or not a number keeps its built-in value.
  static PackageFormat fromIni(const std::string& iniPath);
};

// Largest information block a package may carry.
inline constexpr std::uint32_t kMaxInfoLength = 0x40000;

std::uint32_t infoLengthOf(const PackageFormat& format, std::uint32_t first, std::uint32_t second);
// Two length words that encode `length`; `first` is the packager's free choice.
void lengthWordsFor(const PackageFormat& format, std::uint32_t length, std::uint32_t first,
                    std::uint32_t* firstOut, std::uint32_t* secondOut);

// One chain of the scrambler: the chain value is the previous scrambled byte.
class Descrambler {
 public:
  Descrambler(const PackageFormat& format, std::uint8_t seed)
      : xorKey_(format.xorKey), addKey_(format.addKey), chain_(seed) {}
  void run(std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      const std::uint8_t scrambled = bytes[i];
      bytes[i] = static_cast<std::uint8_t>((scrambled ^ xorKey_) - chain_ - addKey_);
      chain_ = scrambled;
    }
  }

 private:
  std::uint8_t xorKey_, addKey_, chain_;
};

class Scrambler {
 public:
  Scrambler(const PackageFormat& format, std::uint8_t seed)
      : xorKey_(format.xorKey), addKey_(format.addKey), chain_(seed) {}
  void run(std::uint8_t* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
      bytes[i] = static_cast<std::uint8_t>((bytes[i] + chain_ + addKey_) ^ xorKey_);
      chain_ = bytes[i];
    }
  }

 private:
  std::uint8_t xorKey_, addKey_, chain_;
};

}  // namespace kx::upgrader
